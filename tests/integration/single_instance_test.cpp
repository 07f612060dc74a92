// One launcher at a time, with real processes of the browser launcher: a
// second start asks the first to show its window and ends, a crashed
// launcher's lock does not block the next start, and the information options
// answer before anything is made.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "child_program.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::ChildProgram;
using orvane::test::TempDir;

const std::string kLauncher = ORVANE_BROWSER_PROGRAM;

// A home of its own whose demo addresses lead nowhere: the launcher starts and
// serves its page, its background work fails quietly.
std::vector<std::string> homeIn(const fs::path& home) {
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  std::string addresses = "{";
  for (const char* key : {"sync", "website", "gameMeta", "fabric", "static", "identity", "userAuth",
                          "xsts", "gameServices"}) {
    addresses +=
        fmt::format("{}\"{}\":\"http://127.0.0.1:9\"", addresses.size() > 1 ? "," : "", key);
  }
  orvane::test::WriteFile(home / "addresses.json", addresses + "}");
  return {"PATH=/usr/bin:/bin",
          "HOME=" + home.string(),
          "XDG_CACHE_HOME=" + (home / "cache").string(),
          "XDG_CONFIG_HOME=" + (home / "config").string(),
          "XDG_DATA_HOME=" + (home / "data").string(),
          "XDG_RUNTIME_DIR=" + (home / "run").string(),
          "ORVANE_DEVWORLD_ADDRESSES=" + (home / "addresses.json").string()};
}

unsigned modeOf(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 0777;
}

TEST(SingleInstance, SecondStartShowsTheFirstAndACrashedLauncherDoesNotBlock) {
  TempDir dir;
  const auto env = homeIn(dir.Path());
  const fs::path place = dir / "run" / "OrvaneLauncher";

  auto first = std::make_unique<ChildProgram>(std::vector<std::string>{kLauncher}, env);
  ASSERT_TRUE(first->WaitForLine("listening on", 60s)) << first->Output();
  EXPECT_EQ(modeOf(place), 0700u);
  EXPECT_EQ(modeOf(place / "launcher.lock"), 0600u);
  EXPECT_EQ(modeOf(place / "launcher.sock"), 0600u);

  ChildProgram second({kLauncher}, env);
  EXPECT_EQ(second.Wait(30s), 0) << second.Output();
  EXPECT_EQ(second.Output().find("listening on"), std::string::npos) << second.Output();
  EXPECT_TRUE(first->WaitForLine("[RUNTIME] WindowPresent", 10s)) << first->Output();

  // Killed without a chance to clean up: its lock file and socket stay behind.
  first->Signal(SIGKILL);
  first->Wait(30s);
  first.reset();
  ASSERT_TRUE(fs::exists(place / "launcher.sock"));
  ChildProgram third({kLauncher}, env);
  EXPECT_TRUE(third.WaitForLine("listening on", 60s)) << third.Output();
}

TEST(SingleInstance, InformationOptionsAnswerBeforeAnythingIsMade) {
  TempDir dir;
  const auto env = homeIn(dir.Path());
  const std::vector<std::pair<std::string, int>> cases = {
      {"--version", 0}, {"--help", 0}, {"--no-such-option", 2}};
  for (const auto& [option, status] : cases) {
    ChildProgram program({kLauncher, option}, env);
    EXPECT_EQ(program.Wait(30s), status) << option << ": " << program.Output();
  }
  for (const char* folder : {"cache", "config", "data"}) {
    EXPECT_FALSE(fs::exists(dir / folder)) << folder;
  }
  EXPECT_TRUE(fs::is_empty(dir / "run"));
}

}  // namespace
}  // namespace orvane::integration
