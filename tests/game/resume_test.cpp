// A large file whose fetch breaks off at four fifths is completed within the
// same preparation by asking the demo world's host only for the rest; a host
// that then ignores the range sends the whole file, which is taken instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "game/game_host.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using devworld::HttpFault;

// Runs the preparation twice, each pass with its own host, fault plan and cache, so the second
// pass cannot find the first one's jar. The expected contents and the break-off point are shared
// by both.
TEST(Resume, ABrokenOffLargeFileIsCompletedByFetchingTheRest) {
  constexpr std::size_t kJarSize = 30 * 1024 * 1024;
  orvane::test::TempDir files;
  std::string jar(kJarSize, '\0');
  // The pattern repeats after 32768 bytes, so a rest joined at a place shifted by less than that
  // gives different contents.
  for (std::size_t i = 0; i < jar.size(); ++i) jar[i] = static_cast<char>((i * 131) >> 7);
  orvane::test::WriteFile(files / "client.jar", jar);
  // Four fifths of 31457280 bytes is 25165824, the offset of the first byte still to fetch;
  // dividing first is exact here.
  const std::string broken = std::to_string(kJarSize / 5 * 4);

  for (const bool hostRanges : {true, false}) {
    SCOPED_TRACE(hostRanges ? "host serves ranges" : "host ignores ranges");
    auto plan = std::make_shared<devworld::FaultPlan>();
    auto options = devworld::DefaultGameHostOptions();
    options.metaPort = options.fabricPort = options.staticPort = 0;
    options.clientJarPath = (files / "client.jar").string();
    options.faults = plan;
    auto host = devworld::GameHost::Start(options);
    ASSERT_TRUE(host) << host.error().Message();
    std::string served;
    for (const auto& [path, file] : (*host)->MetaFiles())
      if (path.ends_with("/client.jar")) served = path;
    ASSERT_FALSE(served.empty());
    plan->Http(served, HttpFault::BreakOff, 1);
    if (!hostRanges) plan->Http(served, HttpFault::NoRanges, 1);

    meta::test::ScopedCacheDir cache;
    GameSettings settings;
    settings.meta = (*host)->Settings();
    settings.meta.appFolder = meta::test::kAppFolder;
    ModpackInfo modpack;
    modpack.Id = "pack";
    modpack.Kind = Vanilla;
    modpack.Versions.Minecraft = "1.20.1";
    Server server;
    server.Current = ServerInfo{modpack, "", {}, {}};
    orvane::test::LogCapture log;
    bool completed = false;
    std::string error;
    // The lock lets reports come from several threads. The results are read without it below,
    // which relies on no report coming after FullPrepare has returned.
    std::mutex mu;
    FullPrepare(
        server, Context::Background(), nullptr,
        [&](PrepareReport r) {
          std::lock_guard lock(mu);
          if (std::holds_alternative<Completed>(r)) completed = true;
          if (const auto* e = std::get_if<Error>(&r)) error = e->Message();
          return true;
        },
        cache.Path() / "OrvaneLauncher/instances/pack", settings);

    ASSERT_TRUE(completed) << error;
    // The break-off counts once in either pass; ignoring the range is the second injected fault,
    // and it counts only if a range was really asked for.
    EXPECT_EQ(plan->Injected(), hostRanges ? 1 : 2);
    const fs::path placed = fs::path(cache.GameRoot()) / "versions/1.20.1/1.20.1.jar";
    // Comparing inside EXPECT_TRUE keeps a failure from printing two 30 MiB strings.
    EXPECT_TRUE(orvane::test::ReadFile(placed) == jar);
    const std::string range = "206 " + served + " Range: bytes=" + broken + "-";
    // Equality works both ways: the line must be present when ranges are served and absent when
    // they are ignored.
    EXPECT_EQ(log.Contains(range), hostRanges) << "the host's log shows the range it served";
    EXPECT_FALSE(fs::exists(placed.parent_path() / ".1.20.1.jar.part"));
  }
}

}  // namespace
}  // namespace orvane::game
