// A launcher configured as the release build is by default (no runtime archive
// host, no archive digest) prepares and starts the demo game on every Java the
// versions name, each from the game's runtime index, with the real Java.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "demo_game_host.hpp"
#include "game/content.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Prepares and runs the demo game once for each of two Java components, with the game host's
// runtime index as the only source of Java. Each round calls FullPrepare first, then GetLauncher
// and Run, which start the game from the files just put in place. The game writes a report into
// its folder, and the test reads back from it which Java ran. Both rounds share one cache, one
// host and one 300 s deadline, and the host's hit counts are checked after the last.
struct Credential : game::PlayerCredential {
  std::string AccessToken() const override { return "index-runtime-token"; }
  std::string ID() const override { return "6f1b2c3d4e5f40718293a4b5c6d7e8f9"; }
  std::string Name() const override { return "Alex"; }
};

TEST(IndexRuntimePlay, WithoutARuntimeHostEveryVersionStartsOnTheIndexsJava) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  orvane::test::LogCapture log;
  meta::test::ScopedCacheDir cache;
  DemoGameHost host;
  game::GameSettings settings;
  settings.meta = host.Settings();
  // With the archive host and its digest both empty, the runtime index is the only way left to get
  // a Java.
  settings.meta.runtime.staticHostBase.clear();
  settings.meta.runtime.archiveSha256.clear();
  settings.meta.appFolder = meta::test::kAppFolder;
  settings.launcherName = "OrvaneLauncher";
  settings.launcherVersion = "0.1.86";
  const auto ctx = Context::Background().WithTimeout(300s);

  // Each version is paired with the component it must run on, which is also the folder name
  // expected under runtime.
  const std::pair<const char*, const char*> versions[] = {
      {devworld::kDemoGameVersion, "java-runtime-gamma"},
      {devworld::kDemoJava21GameVersion, "java-runtime-delta"}};
  for (const auto& [version, component] : versions) {
    SCOPED_TRACE(version);
    game::ModpackInfo modpack;
    // An id for each version gives each its own game folder, so the second round cannot read the
    // first one's report.
    modpack.Id = std::string("pack-") + version;
    modpack.Kind = loader::LoaderKind::Vanilla;
    modpack.Versions.Minecraft = version;
    game::Server server;
    server.Current = game::ServerInfo{modpack, {}, {}, {}};
    const fs::path gameDir = cache.Path() / "OrvaneLauncher/instances" / modpack.Id;

    std::vector<std::string> reports;
    game::FullPrepare(
        server, ctx, nullptr,
        [&](game::PrepareReport r) {
          // Progress reports are dropped; a lone "C" therefore means one completion and no error.
          if (const auto* e = std::get_if<Error>(&r)) reports.push_back("E: " + e->Message());
          if (std::holds_alternative<game::Completed>(r)) reports.push_back("C");
          return true;
        },
        gameDir, settings);
    ASSERT_EQ(reports, std::vector<std::string>{"C"}) << log.All();

    auto launcher = game::GetLauncher(server, ctx, nullptr, gameDir, settings);
    ASSERT_TRUE(launcher) << launcher.error().Message();
    auto ran = (*launcher)->Run(Credential{});
    ASSERT_TRUE(ran) << ran.error().Message();

    const auto home = cache.Path() / "OrvaneLauncher/runtime" / component;
    const auto report =
        nlohmann::json::parse(orvane::test::ReadFile(gameDir / "orvane-demo-report.json"));
    // The Java that ran the game and the JAVA_HOME it was given must be the same folder.
    EXPECT_EQ(report["javaHome"], home.string());
    EXPECT_EQ(report["env"]["JAVA_HOME"], home.string());
  }
  EXPECT_GT(host.Hits("/java-runtime/all.json"), 0);
  EXPECT_EQ(host.Hits("/OpenJDK"), 0) << "no archive is asked for";
  // Runtimes from an archive are unpacked under jre, so this folder must not appear.
  EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher/jre"));
}

}  // namespace
}  // namespace orvane::integration
