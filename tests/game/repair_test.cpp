// A damaged install is put right by the next preparation: an asset object, a
// library, the client jar and a file of the Java runtime, each changed by one
// byte at the same size, truncated, or deleted (the runtime's java program
// also losing its executable bit), against the demo world's game services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "game/game_host.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;

enum class Damage { ByteChanged, Truncated, Deleted, NotExecutable };

void damage(const fs::path& file, Damage how) {
  switch (how) {
    case Damage::ByteChanged: {
      const auto size = fs::file_size(file);
      ASSERT_GT(size, 0u) << file;
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      const auto middle = static_cast<std::streamoff>(size / 2);
      f.seekg(middle);
      const char byte = static_cast<char>(f.get());
      f.seekp(middle);
      f.put(static_cast<char>(byte ^ 0x5a));
      ASSERT_TRUE(f.good()) << file;
      break;
    }
    case Damage::Truncated:
      fs::resize_file(file, fs::file_size(file) / 2);
      break;
    case Damage::Deleted:
      fs::remove(file);
      break;
    case Damage::NotExecutable:
      fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::remove);
      break;
  }
}

struct Outcome {
  std::mutex mu;
  std::size_t fetched = 0;
  bool completed = false;
  std::string error;

  PrepareSink sink() {
    return [this](PrepareReport r) {
      std::lock_guard lock(mu);
      if (std::holds_alternative<net::Progress>(r)) ++fetched;
      if (std::holds_alternative<Completed>(r)) completed = true;
      if (const auto* e = std::get_if<Error>(&r)) error = e->Message();
      return true;
    };
  }
};

// One vanilla modpack of `version` prepared again and again in a fresh cache.
class Repair : public meta::test::DemoHostSuite {
 protected:
  void select(const std::string& version) {
    settings.meta = host_->Settings();
    settings.meta.appFolder = meta::test::kAppFolder;
    ModpackInfo modpack;
    modpack.Id = "pack";
    modpack.Kind = Vanilla;
    modpack.Versions.Minecraft = version;
    server.Current = ServerInfo{modpack, "", {}, {}};
  }
  std::unique_ptr<Outcome> prepare() {
    auto outcome = std::make_unique<Outcome>();
    FullPrepare(server, Context::Background(), nullptr, outcome->sink(), gameDir, settings);
    return outcome;
  }

  meta::test::ScopedCacheDir cache;
  GameSettings settings;
  Server server;
  const fs::path gameDir = cache.Path() / "OrvaneLauncher/instances/pack";
};

TEST_F(Repair, EveryDamagedFileIsFetchedAgain) {
  select("1.20.1");
  auto first = prepare();
  ASSERT_TRUE(first->completed) << first->error;

  const fs::path root = cache.GameRoot();
  fs::path asset;
  for (const auto& e : fs::recursive_directory_iterator(root / "assets/objects")) {
    if (e.is_regular_file() && e.file_size() > 1) {
      asset = e.path();
      break;
    }
  }
  ASSERT_FALSE(asset.empty());
  const std::vector<fs::path> victims = {
      asset, root / "libraries/com/mojang/logging/1.1.1/logging-1.1.1.jar",
      root / "versions/1.20.1/1.20.1.jar"};
  std::vector<std::string> good;
  for (const auto& file : victims) good.push_back(ReadFile(file));

  const std::pair<Damage, const char*> ways[] = {{Damage::ByteChanged, "one byte changed"},
                                                 {Damage::Truncated, "truncated"},
                                                 {Damage::Deleted, "deleted"}};
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(name);
    for (const auto& file : victims) damage(file, how);
    auto again = prepare();
    EXPECT_TRUE(again->completed) << again->error;
    EXPECT_EQ(again->fetched, victims.size()) << "only the damaged files are fetched";
    for (std::size_t i = 0; i < victims.size(); ++i) {
      ASSERT_TRUE(fs::is_regular_file(victims[i])) << victims[i];
      EXPECT_TRUE(ReadFile(victims[i]) == good[i]) << victims[i] << " was not repaired";
    }
  }

  auto clean = prepare();
  EXPECT_TRUE(clean->completed) << clean->error;
  EXPECT_EQ(clean->fetched, 0u) << "a repaired install needs nothing";
}

// A version on Java 21 gets the runtime index's "java-runtime-delta" in its
// own folder, starts from it, and a damaged runtime file is fetched again.
TEST_F(Repair, AJava21VersionRunsFromItsOwnRuntimeAndItIsRepaired) {
  select("1.21.1");
  auto first = prepare();
  ASSERT_TRUE(first->completed) << first->error;
  const fs::path home = cache.Path() / "OrvaneLauncher/runtime/java-runtime-delta";
  const fs::path java = home / "bin/java";
  ASSERT_EQ(::access(java.c_str(), X_OK), 0) << java;
  EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher/jre")) << "the archive is for Java 17";

  // The demo game reports the Java it runs on; it opens no window without a display.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  auto launcher = GetLauncher(server, Context::Background(), nullptr, gameDir, settings);
  ASSERT_TRUE(launcher) << launcher.error().Message();
  auto ran = (*launcher)->Run(test::Player());
  ASSERT_TRUE(ran) << ran.error().Message();
  const auto report = nlohmann::json::parse(ReadFile(gameDir / "orvane-demo-report.json"));
  EXPECT_EQ(report["javaHome"], home.string());
  EXPECT_EQ(report["env"]["JAVA_HOME"], home.string());

  const std::string good = ReadFile(java);
  const std::pair<Damage, const char*> ways[] = {{Damage::ByteChanged, "one byte changed"},
                                                 {Damage::Truncated, "truncated"},
                                                 {Damage::Deleted, "deleted"},
                                                 {Damage::NotExecutable, "not executable"}};
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(name);
    damage(java, how);
    auto again = prepare();
    EXPECT_TRUE(again->completed) << again->error;
    EXPECT_EQ(again->fetched, how == Damage::NotExecutable ? 0u : 1u);
    EXPECT_TRUE(ReadFile(java) == good) << "the java program was not repaired";
    EXPECT_EQ(::access(java.c_str(), X_OK), 0) << "the java program is not executable";
  }
}

}  // namespace
}  // namespace orvane::game
