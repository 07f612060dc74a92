// A version in the older profile form (1.12.2: "minecraftArguments", natives
// by classifier spelt with "${arch}") prepared and started against the demo
// world, for a modpack whose server the sync service names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "demo_game_host.hpp"
#include "game/content.hpp"
#include "game/meta/game_root.hpp"
#include "game/modpack_list.hpp"
#include "game/prepare.hpp"
#include "game/run.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/sync_server.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Takes a modpack from a real sync server, moves it to the older game version, prepares it and
// runs the demo game. The sync service supplies the modpack and its server address, while the game
// host supplies the game's files. FullPrepare has to complete before GetLauncher and Run, which
// work from the files it leaves in the game root. The checks then follow the same path: files on
// disk, the launch command, the game's own report and its log.
struct Credential : game::PlayerCredential {
  std::string AccessToken() const override { return "legacy-token-secret"; }
  std::string ID() const override { return "6f1b2c3d4e5f40718293a4b5c6d7e8f9"; }
  std::string Name() const override { return "Alex"; }
};

TEST(LegacyPlay, PrepareAndRunJoinsTheModpacksServer) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  orvane::test::LogCapture log;
  meta::test::ScopedCacheDir cache;
  DemoGameHost host;
  // Port 0 lets the system pick a free port, so the client has to ask the server for its target.
  auto sync =
      devworld::SyncServer::Start({.root = ORVANE_SOURCE_DIR "/tools/devworld/sample", .port = 0});
  ASSERT_TRUE(sync) << sync.error().Message();
  // The channel may not be connected yet; the listing below turns FailFast off so that it waits
  // for the connection instead of failing at once.
  auto client = orvane::sync::OpenTSyncClient((*sync)->Target());
  ASSERT_TRUE(client);
  const auto ctx = Context::Background().WithTimeout(300s);

  // The vanilla modpack as the sync service lists it, on the older version.
  auto listed = (*client)->ListModpacks(ctx, {}, {orvane::sync::FailFast{false}});
  ASSERT_TRUE(listed) << listed.error().Message();
  std::optional<game::ModpackInfo> modpack;
  for (const auto& m : game::VisibleModpacks(*listed))
    if (m.Id == "vanilla-plains") modpack = m;
  ASSERT_TRUE(modpack);
  // The join checks at the end rest on this address, so a change in the sample data shows up here
  // first.
  ASSERT_EQ(modpack->Server, (game::ServerAddress{"127.0.0.1", 25565}));
  // Only the game version changes; the id and the server address stay as the service listed them.
  modpack->Versions.Minecraft = devworld::kDemoLegacyVersion;
  game::Server server;
  server.Current = game::ServerInfo{*modpack, {}, {}, {}};

  game::GameSettings settings;
  settings.meta = host.Settings();
  settings.meta.appFolder = meta::test::kAppFolder;
  settings.launcherName = "OrvaneLauncher";
  settings.launcherVersion = "0.1.86";
  const fs::path gameDir = cache.Path() / "OrvaneLauncher/instances/vanilla-plains";

  std::vector<std::string> reports;
  game::FullPrepare(
      server, ctx, *client,
      [&](game::PrepareReport r) {
        // Only errors and the completion are noted, so the single "C" expected below also rules
        // out an error along the way.
        if (const auto* e = std::get_if<Error>(&r)) reports.push_back("E: " + e->Message());
        if (std::holds_alternative<game::Completed>(r)) reports.push_back("C");
        return true;
      },
      gameDir, settings);
  ASSERT_EQ(reports, std::vector<std::string>{"C"}) << log.All();

  const auto root = cache.GameRoot();
  EXPECT_TRUE(fs::is_regular_file(root + "/versions/1.12.2/1.12.2.json"));
  // The asset index has a name of its own, 1.12, which differs from the version 1.12.2.
  EXPECT_TRUE(fs::is_regular_file(root + "/assets/indexes/1.12.json"));
  EXPECT_TRUE(fs::is_regular_file(root + "/versions/1.12.2/natives/libtwitch.so"))
      << "the ${arch} classifier resolved";
  EXPECT_FALSE(fs::exists(root + "/libraries/ca/weblite")) << "osx-only, not fetched";
  // On this system "${arch}" becomes 64, so the natives-linux-64 jar is fetched exactly once and
  // the 32 one never.
  EXPECT_EQ(host.Hits("/libraries/tv/twitch/twitch-platform/6.5/"
                      "twitch-platform-6.5-natives-linux-64.jar"),
            1);
  EXPECT_EQ(host.Hits("/libraries/tv/twitch/twitch-platform/6.5/"
                      "twitch-platform-6.5-natives-linux-32.jar"),
            0);

  auto launcher = game::GetLauncher(server, ctx, *client, gameDir, settings);
  ASSERT_TRUE(launcher) << launcher.error().Message();
  auto ran = (*launcher)->Run(Credential{});
  ASSERT_TRUE(ran) << ran.error().Message() << log.All();

  // The JVM arguments the older profiles leave to the launcher.
  const auto command = (*launcher)->arguments(Credential{}, gameDir.string());
  // The main class divides the command: JVM arguments stand before it, the game's own after it.
  const auto main = std::find(command.begin(), command.end(), "net.minecraft.client.main.Main");
  ASSERT_NE(main, command.end());
  const std::string natives = root + "/versions/1.12.2/natives";
  // Skips the first three entries and stops before main - 2, the class path, whose value is not
  // compared. The four expected entries sit at 3 to 6, so the class path is at 7, the logging
  // option at 8 and the main class at 9.
  EXPECT_EQ(std::vector<std::string>(command.begin() + 3, main - 2),
            (std::vector<std::string>{"-Djava.library.path=" + natives,
                                      "-Dminecraft.launcher.brand=OrvaneLauncher",
                                      "-Dminecraft.launcher.version=0.1.86", "-cp"}));
  // The profile's log4j configuration, fetched beside the assets.
  const std::string logConfig = root + "/assets/log_configs/client-1.12.xml";
  EXPECT_EQ(*(main - 1), "-Dlog4j.configurationFile=" + logConfig);
  // The pattern makes log4j print messages as they are, without expanding lookups in them; finding
  // it shows that the file holds the configuration and is not just present.
  EXPECT_NE(orvane::test::ReadFile(logConfig).find("%msg{nolookups}"), std::string::npos);

  // What the game was started with, as it reports it.
  const auto report = json::parse(orvane::test::ReadFile(gameDir / "orvane-demo-report.json"));
  // The whole list is compared, so an extra, missing or reordered argument fails too. This version
  // gets the address split into --server and --port, not as one quick play option.
  EXPECT_EQ(report["args"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"--username",    "Alex",
                                      "--version",     "OrvaneLauncher 0.1.86",
                                      "--gameDir",     gameDir.string(),
                                      "--assetsDir",   root + "/assets",
                                      "--assetIndex",  "1.12",
                                      "--uuid",        "6f1b2c3d4e5f40718293a4b5c6d7e8f9",
                                      "--accessToken", "legacy-token-secret",
                                      "--userType",    "mojang",
                                      "--versionType", "OrvaneLauncher 0.1.86",
                                      "--server",      "127.0.0.1",
                                      "--port",        "25565"}));
  EXPECT_EQ(report["server"], "127.0.0.1:25565");
  // The game's output goes to the run log in its folder, which confirms the join from the game's
  // side.
  const auto output = orvane::test::ReadFile(gameDir / game::kRunLogFolder / game::kRunLogName);
  EXPECT_NE(output.find("[demo game] joining server 127.0.0.1:25565"), std::string::npos) << output;
}

}  // namespace
}  // namespace orvane::integration
