// The launcher's flow from a saved session to a running game, against the
// demo world's sync service and game services with no stand-ins in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/game_services.hpp"
#include "demo_game_host.hpp"
#include "fabric_installer/embedded.hpp"
#include "flow/engine.hpp"
#include "flow/flow_fixture.hpp"
#include "flow/player_error.hpp"
#include "game/library_files.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "net/download.hpp"
#include "support/log_capture.hpp"
#include "sync/grpc_client.hpp"
#include "sync/sync_file_info.hpp"
#include "sync/sync_server.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// The saved session's player id; it must come back as the game's `uuid` argument.
constexpr const char* kPlayerId = "6f1b2c3d4e5f40718293a4b5c6d7e8f9";
constexpr const char* kFabric = "fabric-meadow";
constexpr const char* kVanilla = "vanilla-plains";

// The value at a JSON pointer such as "/server/current/state", or null.
json field(const json& j, const std::string& pointer) {
  // Checking with contains first matters because at() throws on a missing path. A missing value
  // and an explicit null therefore read the same, and callers can chain `field` on the null JSON a
  // timed-out wait returns.
  const json::json_pointer at(pointer);
  return j.contains(at) ? j.at(at) : json();
}

class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo game opens a window only when it finds a display.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto server = devworld::SyncServer::Start(
        {.root = ORVANE_SOURCE_DIR "/tools/devworld/sample", .port = 0});
    ASSERT_TRUE(server) << server.error().Message();
    sync = std::move(*server);
    auto connected = orvane::sync::OpenTSyncClient(sync->Target());
    ASSERT_TRUE(connected);
    client = *connected;
    ctx = Context::Background().WithCancel();
    // The selector's call fails at once while the channel is not ready; let it
    // connect first, as a launcher that has been open for a moment has.
    auto warm = client->ListModpacks(ctx.WithTimeout(120s), {}, {orvane::sync::FailFast{false}});
    ASSERT_TRUE(warm) << warm.error().Message();

    world.services.cacheDir = cache.Path() / "OrvaneLauncher";
    game::GameSettings settings;
    settings.meta = host.Settings();
    settings.meta.appFolder = meta::test::kAppFolder;
    settings.meta.manifestRetryPauses = {10ms};  // a failing host fails the test's selection soon
    settings.launcherName = "OrvaneLauncher";
    settings.launcherVersion = "0.1.86";
    settings.meta.fabricInstallerJar = fabric_installer::EmbeddedInstallerJar();
    gameSettings = settings;
    app::WireGameServices(world.services, client, settings);

    engine = std::jthread(
        [this] { flow::Run(ctx, flow::StateBootstrap{}, states, signals, world.services); });
    // A session saved by an earlier run, read back as the page's first call does.
    ASSERT_TRUE(world.session(kPlayerId, 1h)->Save());
    auto saved = std::make_shared<auth::Session>(world.storage);
    ASSERT_TRUE(saved->Load(ctx));
    post(flow::Ready{flow::testing::kEnv, saved, false});
    ASSERT_EQ(field(waitFor([](const json& s) { return field(s, "/component") == "LoggedIn"; }),
                    "/component"),
              "LoggedIn");
  }

  void TearDown() override {
    // Cancelling first lets both the engine and blocked sends finish. The joinable check covers a
    // SetUp that failed before the engine was started, and clearing `posters` joins each thread
    // through its destructor.
    ctx.Cancel();
    if (engine.joinable()) engine.join();
    posters.clear();
  }

  // Posts from a thread of its own, as the page's calls do.
  void post(flow::Signal s) {
    // The signal is moved into the thread, which outlives this call. Two posts in a row would have
    // no fixed order, so the tests wait for a state between them.
    posters.emplace_back([this, s = std::move(s)] { signals.Send(s, ctx.StopToken()); });
  }

  // Reads published states until one satisfies `done`; every state read is kept.
  json waitFor(const std::function<bool(const json&)>& done, std::chrono::seconds limit = 300s) {
    // The limit covers the whole wait, not each state, so a stream of states that never match
    // cannot prolong it.
    const auto deadline = Context::Background().WithTimeout(limit);
    for (;;) {
      auto s = states.Recv(deadline.StopToken());
      if (!s) {
        // A timeout records a failure with the last state seen and returns null JSON, which
        // callers that depend on the result check for.
        ADD_FAILURE() << "no such state within " << limit.count()
                      << " s; last: " << (seen.empty() ? "none" : seen.back().dump());
        return json();
      }
      // Receiving takes a state out of the channel, so it is stored here for `select` and
      // `seenOrWaitFor` to look back on.
      seen.push_back(flow::ToPageJSON(*s));
      if (done(seen.back())) return seen.back();
    }
  }

  // The same, looking at the states already read first.
  json seenOrWaitFor(const std::function<bool(const json&)>& done) {
    // Searches from the newest state back, so the latest match is the one returned.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (done(*it)) return *it;
    return waitFor(done);
  }

  // Builds the condition that preparation of modpack `id` has ended. An error counts as an end
  // too, so a failed preparation returns at once instead of running into the time limit, and the
  // caller checks which of the two it got.
  static std::function<bool(const json&)> settled(const std::string& id) {
    return [id](const json& s) {
      // Just after a selection, states of the modpack chosen before may still arrive, and their
      // "ready" must not count.
      if (field(s, "/server/current/modpack/id") != id) return false;
      const auto text = field(s, "/server/current/state");
      return text == "ready" || text == "error";
    };
  }

  // Selects modpack `id` and returns the texts its state went through and the last state.
  std::pair<std::vector<std::string>, json> select(const std::string& id) {
    // Marks where this selection begins, so that texts from an earlier one of the same modpack are
    // left out.
    const auto from = seen.size();
    post(flow::SelectServer{id});
    auto last = waitFor(settled(id));
    std::vector<std::string> texts;
    for (auto i = from; i < seen.size(); ++i) {
      if (field(seen[i], "/server/current/modpack/id") != id) continue;
      const std::string text = field(seen[i], "/server/current/state");
      // Repeats in a row are dropped, since a state can be published many times under the same
      // text. "", "validating", "downloading", "downloading", "ready" becomes four texts.
      if (texts.empty() || texts.back() != text) texts.push_back(text);
    }
    return {texts, last};
  }

  // Presses Play and returns the state the page has once Play is offered again.
  json play(flow::Signal press = flow::RunGame{}) {
    post(std::move(press));
    if (waitFor([](const json& s) {
          return field(s, "/server/current/state") == "running";
        }).is_null())
      return json();
    return waitFor([](const json& s) { return field(s, "/server/current/state") == "ready"; });
  }

  void openSelector() {
    post(flow::OpenServerSelector{});
    auto listed = waitFor([](const json& s) {
      return field(s, "/server/show_servers_selector") == true &&
             field(s, "/server/is_loading") == false;
    });
    ASSERT_EQ(field(listed, "/server/list").size(), 4u) << listed.dump();
  }

  fs::path gameDir(const std::string& id) const {
    return cache.Path() / "OrvaneLauncher/instances" / id;
  }

  // Every file of the modpack's game version and manifest holds its SHA-1.
  void expectEveryFileInPlace(const std::string& id) {
    game::Server server;
    game::ModpackInfo info;
    info.Id = id;
    info.Kind = loader::LoaderKind::Fabric;
    info.Versions = {"1.20.1", "0.3.2", "0.15.11"};
    server.Current = game::ServerInfo{info, {}, {}, {}};
    auto launcher = game::GetLauncher(server, ctx, client, gameDir(id), gameSettings);
    ASSERT_TRUE(launcher) << launcher.error().Message();
    const auto& mc = (*launcher)->Version();
    const auto root = mc.RootDir();
    int checked = 0;
    auto check = [&](const std::string& path, const net::Sha1Digest& sha1) {
      if (net::IsZero(sha1)) return;
      EXPECT_TRUE(net::FileHolds(path, sha1)) << path;
      ++checked;
    };
    for (const auto& jar : mc.ListJARs()) check(root + "/" + jar->FilePath(), jar->FileSha1());
    for (const auto& file : game::LibraryFiles(mc, gameSettings.meta.Rules()))
      check(root + "/" + file.artifact.FilePath(), file.artifact.FileSha1());
    for (const auto& [name, asset] : mc.ListAssets().Objects)
      check(root + "/" + asset.FilePath(), asset.FileSha1());
    ASSERT_TRUE((*launcher)->Manifest());
    for (const auto& entry : (*launcher)->Manifest()->files()) {
      auto file = orvane::sync::Info(entry.file(), client);
      ASSERT_TRUE(file);
      check((gameDir(id) / file->FilePath()).string(), file->FileSha1());
    }
    EXPECT_GT(checked, 300);
  }

  orvane::test::LogCapture log;
  meta::test::ScopedCacheDir cache;
  // Before the services: their tasks post here until the group joins them.
  flow::StateChannel states;
  flow::SignalChannel signals;
  flow::testing::FlowWorld world;
  DemoGameHost host;
  std::unique_ptr<devworld::SyncServer> sync;
  std::shared_ptr<orvane::sync::TSyncClient> client;
  game::GameSettings gameSettings;
  // A placeholder until SetUp replaces it with a context that can be cancelled.
  Context ctx = Context::Background();
  // States already read, oldest first, in the form the page receives them.
  std::vector<json> seen;
  std::vector<std::jthread> posters;
  // Declared last, so that its thread is joined before the channels and services it uses are
  // destroyed.
  std::jthread engine;
};

// Follows a player through a whole visit: prepare the vanilla modpack, prepare the Fabric one over
// a folder with a stray mod, play it, then select it again and see that nothing is fetched twice.
TEST_F(Play, SelectPrepareRunAndSelectAgain) {
  openSelector();

  // The vanilla modpack first: its server is online with two players.
  auto [vanillaTexts, vanilla] = select(kVanilla);
  EXPECT_EQ(field(vanilla, "/server/current/state"), "ready") << vanilla.dump();
  // The status is fetched apart from the preparation, so it may have been published before "ready"
  // was; states already read are searched first.
  auto online =
      seenOrWaitFor([](const json& s) { return field(s, "/server_status/online") == true; });
  EXPECT_EQ(online["server_status"]["players"], json::parse(R"(["Alex","Steve"])"));

  // The Fabric modpack, with a mod that does not belong.
  orvane::test::WriteFile(gameDir(kFabric) / "mods/stray.jar", "not in the manifest");
  auto [texts, ready] = select(kFabric);
  // The empty text is the state right after the selection, before validation begins. "downloading"
  // shows up because the Fabric files are not there yet.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "validating", "downloading", "ready"}));
  const auto current = field(ready, "/server/current");
  ASSERT_EQ(current["state"], "ready") << ready.dump();
  // Equal counts at the end mean that the announced total was neither missed nor exceeded.
  EXPECT_EQ(current["progress"]["downloaded_bytes"], current["progress"]["total_bytes"]);
  EXPECT_FALSE(fs::exists(gameDir(kFabric) / "mods/stray.jar"));
  EXPECT_TRUE(log.Contains("removed file: mods/stray.jar"));
  EXPECT_TRUE(fs::is_regular_file(gameDir(kFabric) / "mods/meadow-paths-0.2.0.jar"))
      << "stored without the client marker";
  expectEveryFileInPlace(kFabric);
  EXPECT_EQ(seenOrWaitFor([](const json& s) {
              return field(s, "/server_status/online") == false;
            })["server_status"]["players"],
            json(nullptr))
      << "the Fabric server is offline";

  // Play: the real game process on the provisioned runtime.
  post(flow::RunGame{});
  // "running" has to be seen before waiting for "ready": the state was "ready" before the launch
  // as well, so the second wait means the game's end just because of this one.
  auto running =
      waitFor([](const json& s) { return field(s, "/server/current/state") == "running"; });
  ASSERT_FALSE(running.is_null());
  auto stopped =
      waitFor([](const json& s) { return field(s, "/server/current/state") == "ready"; });
  ASSERT_FALSE(stopped.is_null());
  EXPECT_FALSE(log.Contains("launch failed")) << log.All();

  const auto report =
      json::parse(orvane::test::ReadFile(gameDir(kFabric) / "orvane-demo-report.json"));
  std::map<std::string, std::string> options;
  const auto& args = report["args"];
  // Steps one by one and takes the entry after each "--name" as its value: "--username", "Steve"
  // gives options["username"] = "Steve". The bound i + 1 keeps the last entry from being read as a
  // name without a value.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string a = args[i];
    if (a.starts_with("--")) options[a.substr(2)] = args[i + 1];
  }
  // The name comes from the fixture's session; the legacy test uses a credential of its own, with
  // a different name.
  EXPECT_EQ(options["username"], "Steve");
  EXPECT_EQ(options["uuid"], kPlayerId);
  EXPECT_EQ(options["accessToken"], "game-token-secret");
  EXPECT_EQ(options["gameDir"], gameDir(kFabric).string());
  EXPECT_EQ(options["version"], "OrvaneLauncher 0.1.86");
  // The modpack names its server; the game is asked to join it by quick play.
  EXPECT_EQ(options["quickPlayMultiplayer"], "127.0.0.1:25565");
  // The older form with --server and --port must not be passed beside quick play.
  EXPECT_FALSE(options.contains("server"));
  EXPECT_EQ(report["server"], "127.0.0.1:25565");
  EXPECT_EQ(report["mods"], json::parse(R"(["meadow-hello-1.0.0.jar","meadow-paths-0.2.0.jar"])"));
  EXPECT_EQ(report["mainClass"], "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // The runtime unpacked under the launcher's cache. Checking both the variable and what Java
  // itself reports shows that the game ran on it and not on a Java installed on the system.
  const std::string home = (cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre").string();
  EXPECT_EQ(report["env"]["JAVA_HOME"], home);
  EXPECT_EQ(report["javaHome"], home);
  EXPECT_FALSE(log.Contains("game-token-secret")) << "the token never reaches the log";

  // A second selection fetches nothing.
  const int libraries = host.Hits("/libraries/"), assets = host.Hits("/assets/"),
            maven = host.Hits("/maven/"), runtime = host.Hits("/OpenJDK");
  auto [again, last] = select(kFabric);
  // Without "downloading": validation found the files in place. The host's request counts, taken
  // just before, must then be unchanged for libraries, assets, Maven files and the runtime.
  EXPECT_EQ(again, (std::vector<std::string>{"", "validating", "ready"}));
  EXPECT_EQ(host.Hits("/libraries/"), libraries);
  EXPECT_EQ(host.Hits("/assets/"), assets);
  EXPECT_EQ(host.Hits("/maven/"), maven);
  EXPECT_EQ(host.Hits("/OpenJDK"), runtime);
}

// Makes the host refuse one library, expects the selection to end in an error that names it, then
// lets the host recover and selects the same modpack again.
TEST_F(Play, AFailingLibraryEndsInAnErrorAndRetryRecovers) {
  std::string victim;
  for (const auto& path : host.MetaPaths()) {
    // A library every system fetches.
    if (path.starts_with("/libraries/com/mojang/logging/")) {
      victim = path;
      break;
    }
  }
  // Stops here if the host serves no such library; otherwise the test would go on with no file to
  // fail.
  ASSERT_FALSE(victim.empty());
  // Set before the selection, so that even the first request for the file is refused.
  host.FailWith500(victim);
  openSelector();

  auto [texts, failed] = select(kFabric);
  const auto current = field(failed, "/server/current");
  ASSERT_EQ(current["state"], "error") << failed.dump();
  // Reading a null as a string would throw, so a missing error becomes an empty text and the check
  // below fails with a readable message.
  const std::string message =
      field(current, "/error").is_string() ? field(current, "/error").get<std::string>() : "";
  // substr(1) drops the leading slash of the URL path, as the message gives the path without it:
  // "/libraries/com/..." is looked for as "libraries/com/...".
  EXPECT_NE(message.find(victim.substr(1)), std::string::npos)
      << "the message names the file: " << message;
  // At least one request and not exactly one, which leaves the downloader free to try again.
  EXPECT_GE(host.Hits(victim), 1);
  EXPECT_FALSE(log.Contains("Modpack has been verified"));

  host.Recover();
  auto [retried, ready] = select(kFabric);
  EXPECT_EQ(field(ready, "/server/current/state"), "ready") << ready.dump();
  // "downloading" appears again because the refused library, at least, is still missing.
  EXPECT_EQ(retried, (std::vector<std::string>{"", "validating", "downloading", "ready"}));
  // The error of the failed attempt must not linger in the page's state once a later one succeeds.
  EXPECT_TRUE(field(ready, "/server/current/error").is_null());
}

// A start that cannot run the game ends in a notice naming what failed, Play
// is offered again, and once the fault is mended the game runs.
TEST_F(Play, EveryStartThatCannotRunTheGameEndsInANoticeSayingWhy) {
  openSelector();
  ASSERT_EQ(field(select(kFabric).second, "/server/current/state"), "ready");
  const fs::path root = cache.GameRoot();
  const fs::path mod = gameDir(kFabric) / "mods/meadow-hello-1.0.0.jar";
  const fs::path profile =
      root / "versions/fabric-loader-0.15.11-1.20.1/fabric-loader-0.15.11-1.20.1.json";
  const fs::path installer = root / "fabric-installer.jar";
  const fs::path java = cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre/bin/java";
  const std::string runtimeArchive = "/" + devworld::DefaultGameHostOptions().runtimeArchiveName;
  const std::string modBytes = orvane::test::ReadFile(mod);
  const std::string profileBytes = orvane::test::ReadFile(profile);
  const std::string installerBytes = orvane::test::ReadFile(installer);

  const struct {
    const char* name;
    std::function<void()> damage, mend;
    const char* code;
  } cases[] = {
      {"a mod deleted", [&] { fs::remove(mod); }, [&] { orvane::test::WriteFile(mod, modBytes); },
       flow::ErrorCode::FilesMissing},
      {"the loader to set up again with a folder where the installer goes",
       [&] {
         fs::remove(profile);
         fs::remove(installer);
         fs::create_directory(installer);
       },
       [&] {
         fs::remove(installer);
         orvane::test::WriteFile(profile, profileBytes);
         orvane::test::WriteFile(installer, installerBytes);
       },
       flow::ErrorCode::LoaderSetupFailed},
      {"java not executable",
       [&] { fs::permissions(java, fs::perms::owner_read | fs::perms::owner_write); },
       [&] { fs::permissions(java, fs::perms::owner_all); }, flow::ErrorCode::GameNotStarted},
      // Mended by the host alone: the next start repairs the runtime.
      {"java cut short while its host fails",
       [&] {
         fs::resize_file(java, fs::file_size(java) / 2);
         host.FailWith500(runtimeArchive);
       },
       [&] { host.Recover(); }, flow::ErrorCode::RuntimeUnusable},
  };
  const auto report = gameDir(kFabric) / "orvane-demo-report.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(report);
    c.damage();
    const auto ended = play();
    c.mend();
    EXPECT_EQ(field(ended, "/start_failed/code"), c.code) << ended.dump();
    EXPECT_FALSE(field(ended, "/start_failed/chain").empty()) << ended.dump();
    EXPECT_FALSE(fs::exists(report)) << "the game never ran";
  }

  const auto ran = play();
  EXPECT_TRUE(field(ran, "/start_failed").is_null()) << ran.dump();
  EXPECT_TRUE(fs::exists(report)) << log.All();
}

// A game host failing the preparation of an installed modpack: the installed
// files are offered and the game plays from them without asking any host. A
// changed installed file withdraws the offer.
TEST_F(Play, AFailingGameHostOffersToPlayWithTheInstalledFiles) {
  openSelector();
  ASSERT_EQ(field(select(kFabric).second, "/server/current/state"), "ready");
  host.FailWith500("/mc/game/version_manifest.json");

  const auto failed = select(kFabric).second;
  const auto current = field(failed, "/server/current");
  ASSERT_EQ(current["state"], "error") << failed.dump();
  EXPECT_EQ(field(current, "/error_problem/code"), flow::ErrorCode::ServerError);
  EXPECT_EQ(field(current, "/play_installed"), true) << failed.dump() << log.All();

  const auto report = gameDir(kFabric) / "orvane-demo-report.json";
  fs::remove(report);
  const int hits = host.Hits("");
  const auto played = play(flow::PlayInstalled{});
  EXPECT_EQ(field(played, "/server/current/play_installed"), true) << "Play keeps to them";
  EXPECT_TRUE(field(played, "/start_failed").is_null()) << played.dump();
  ASSERT_TRUE(fs::exists(report)) << log.All();
  EXPECT_EQ(json::parse(orvane::test::ReadFile(report))["mods"],
            json::parse(R"(["meadow-hello-1.0.0.jar","meadow-paths-0.2.0.jar"])"));
  EXPECT_EQ(host.Hits(""), hits);

  orvane::test::WriteFile(gameDir(kFabric) / "mods/meadow-hello-1.0.0.jar", "tampered");
  const auto refused = select(kFabric).second;
  EXPECT_EQ(field(refused, "/server/current/state"), "error") << refused.dump();
  EXPECT_TRUE(field(refused, "/server/current/play_installed").is_null()) << refused.dump();
}

TEST_F(Play, KeptPreparationPlaysWhileTheDemoWorldIsStopped) {
  fs::create_directories(world.services.cacheDir);  // as the launcher makes it at start
  openSelector();
  ASSERT_EQ(field(select(kFabric).second, "/server/current/state"), "ready");

  // The demo world stops: the sync service is gone and no metadata host is
  // asked for anything from here on.
  const int port = sync->Port();
  sync->Stop();
  const int hits = host.Hits("");
  post(flow::OpenServerSelector{});
  auto kept = waitFor([](const json& s) {
    return field(s, "/server/offline").is_object() && field(s, "/server/is_loading") == false;
  });
  EXPECT_EQ(field(kept, "/server/list").size(), 4u) << kept.dump();

  auto [texts, ready] = select(kFabric);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "validating", "ready"}));
  fs::remove(gameDir(kFabric) / "orvane-demo-report.json");
  post(flow::RunGame{});
  ASSERT_FALSE(waitFor([](const json& s) {
                 return field(s, "/server/current/state") == "running";
               }).is_null());
  ASSERT_FALSE(waitFor([](const json& s) {
                 return field(s, "/server/current/state") == "ready";
               }).is_null());
  EXPECT_FALSE(log.Contains("launch failed")) << log.All();
  const auto report =
      json::parse(orvane::test::ReadFile(gameDir(kFabric) / "orvane-demo-report.json"));
  EXPECT_EQ(report["mods"], json::parse(R"(["meadow-hello-1.0.0.jar","meadow-paths-0.2.0.jar"])"));
  EXPECT_EQ(report["server"], "127.0.0.1:25565");
  EXPECT_EQ(report["mainClass"], "net.fabricmc.loader.impl.launch.knot.KnotClient");

  EXPECT_EQ(field(select(kVanilla).second, "/server/current/error_problem/code"), "needs_network")
      << "never prepared";
  orvane::test::WriteFile(gameDir(kFabric) / "mods/meadow-hello-1.0.0.jar", "tampered");
  EXPECT_EQ(field(select(kFabric).second, "/server/current/error_problem"),
            json::parse(R"({"code": "files_need_network",
                            "chain": ["Files that need the network: 1"]})"));
  EXPECT_EQ(host.Hits(""), hits);

  // The demo world starts again: the live list returns and the selection is
  // prepared normally, the tampered file fetched again.
  auto restarted = devworld::SyncServer::Start(
      {.root = ORVANE_SOURCE_DIR "/tools/devworld/sample", .port = port});
  ASSERT_TRUE(restarted) << restarted.error().Message();
  sync = std::move(*restarted);
  ASSERT_TRUE(client->ListModpacks(ctx.WithTimeout(120s), {}, {orvane::sync::FailFast{false}}));
  post(flow::OpenServerSelector{});
  auto live = waitFor([](const json& s) {
    return !field(s, "/server/offline").is_object() && field(s, "/server/current/state") == "ready";
  });
  EXPECT_TRUE(field(live, "/server/current/error").is_null()) << live.dump();
  EXPECT_NE(orvane::test::ReadFile(gameDir(kFabric) / "mods/meadow-hello-1.0.0.jar"), "tampered");
}

}  // namespace
}  // namespace orvane::integration
