// The game's command line, environment and process, on both platforms' traits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "game/launcher.hpp"
#include "game/meta/game_root.hpp"
#include "game/run.hpp"
#include "game/runtime/unpacked_record.hpp"
#include "game/runtime/unusable.hpp"
#include "game_fixture.hpp"
#include "platform/process.hpp"
#include "support/log_capture.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Strings = std::vector<std::string>;

// The separator is written out beside the traits, so the expected strings do not lean on the code
// being tested.
struct Platform {
  platform::PlatformTraits traits;
  std::string sep;
};

class LaunchArgs : public ::testing::TestWithParam<Platform> {
 protected:
  std::unique_ptr<Launcher> launcher(std::shared_ptr<FakeVersion> v) {
    v->root = "/games/root";
    return std::make_unique<Launcher>(Context::Background(), v, nullptr, std::nullopt,
                                      "/games/instances/pack", settingsFor(GetParam().traits));
  }

  meta::test::FileServer server;  // only names addresses; nothing is fetched
};

TEST_P(LaunchArgs, ClassPathAndArgumentsInOrder) {
  const auto& sep = GetParam().sep;
  auto v = std::make_shared<FakeVersion>();
  v->libraries.push_back(library(server, "a/a.jar", "a", false));
  auto linuxOnly = library(server, "l/l.jar", "l", false);
  linuxOnly.Rules = std::vector<meta::Rule>{{"allow", {"linux"}}};
  v->libraries.push_back(linuxOnly);
  auto windowsOnly = library(server, "w/w.jar", "w", false);
  windowsOnly.Rules = std::vector<meta::Rule>{{"allow", {"windows"}}};
  v->libraries.push_back(windowsOnly);
  // Named twice (as 1.16.5 names its LWJGL jars), and a library with natives
  // only: neither adds a second entry or a folder.
  v->libraries.push_back(library(server, "a/a.jar", "a", false));
  meta::JSONVanillaLibrary nativesOnly;
  addNatives(server, nativesOnly, "n/n-natives.jar", "n");
  v->libraries.push_back(nativesOnly);
  v->jars.push_back(clientJar(server, "c"));
  v->jvm = {"-Djava.library.path=${natives_directory}",
            "-Dname=${launcher_name}/${launcher_version}",
            "-Dlibs=${library_directory}${classpath_separator}x",
            "-Dv=${version_name}",
            "-cp",
            "${classpath}",
            "${auth_player_name}"};
  v->game = {"--username",
             "${auth_player_name}",
             "--version",
             "${version_name}",
             "--gameDir",
             "${game_directory}",
             "--assetsDir",
             "${assets_root}",
             "--assetIndex",
             "${assets_index_name}",
             "--uuid",
             "${auth_uuid}",
             "--accessToken",
             "${auth_access_token}",
             "--session",
             "${auth_session}",
             "--userType",
             "${user_type}",
             "--versionType",
             "${version_type}",
             "--props",
             "${user_properties}",
             "${unknown_placeholder}",
             "${auth_uuid}:${auth_uuid}",
             "${natives_directory}"};
  auto l = launcher(v);

  const bool windows = GetParam().traits.osName == "windows";
  const std::string classpath =
      "/games/root/libraries/a/a.jar" + sep +
      (windows ? "/games/root/libraries/w/w.jar" : "/games/root/libraries/l/l.jar") + sep +
      "/games/root/versions/1.0/1.0.jar";
  EXPECT_EQ(l->classpath(), classpath);

  Player player;
  const Strings expected = {"-Dminecraft.client.jar=/games/root/versions/1.0/1.0.jar",
                            "-Xmx4092m",
                            "-Xms4092m",
                            "-Djava.library.path=/games/root/versions/1.0/natives",
                            "-Dname=OrvaneLauncher/0.1.86",
                            "-Dlibs=/games/root/libraries" + sep + "x",
                            "-Dv=1.0",
                            "-cp",
                            classpath,
                            "${auth_player_name}",
                            "net.minecraft.client.main.Main",
                            "--username",
                            "Steve",
                            "--version",
                            "OrvaneLauncher 0.1.86",
                            "--gameDir",
                            "/elsewhere",
                            "--assetsDir",
                            "/games/root/assets",
                            "--assetIndex",
                            "5",
                            "--uuid",
                            "0f5e5a1e-uuid",
                            "--accessToken",
                            "secret-token-123",
                            "--session",
                            "secret-token-123",
                            "--userType",
                            "mojang",
                            "--versionType",
                            "OrvaneLauncher 0.1.86",
                            "--props",
                            "{}",
                            "${unknown_placeholder}",
                            "0f5e5a1e-uuid:0f5e5a1e-uuid",
                            "${natives_directory}"};
  EXPECT_EQ(l->arguments(player, "/elsewhere"), expected);
}

// Options whose value this launch may not know go with their value when it
// is unknown, rather than reaching the game as placeholders.
TEST_P(LaunchArgs, ClientIdAndXuidOnlyWhenKnown) {
  struct Case {
    std::string clientId, xuid;
    Strings tail;
  };
  const Case cases[] = {
      {"", "", {"--username", "Steve", "--end"}},
      {"app-id", "", {"--username", "Steve", "--clientId", "app-id", "--end"}},
      {"", "2535", {"--username", "Steve", "--xuid", "2535", "--end"}},
      {"app-id",
       "2535",
       {"--username", "Steve", "--clientId", "app-id", "--xuid", "2535", "--end"}},
  };
  for (const auto& c : cases) {
    auto v = std::make_shared<FakeVersion>();
    v->root = "/games/root";
    v->game = {"--username", "${auth_player_name}", "--clientId", "${clientid}",
               "--xuid",     "${auth_xuid}",        "--end"};
    auto settings = settingsFor(GetParam().traits);
    settings.clientId = c.clientId;
    Player player;
    player.xuid = c.xuid;
    Launcher l(Context::Background(), v, nullptr, std::nullopt, "/g", settings);
    const auto args = l.arguments(player, "/g");
    const auto main = std::find(args.begin(), args.end(), v->MainClass());
    ASSERT_NE(main, args.end());
    EXPECT_EQ(Strings(main + 1, args.end()), c.tail) << c.clientId << "/" << c.xuid;
  }
}

// The separator follows each library, so with no jar after them it stays at the end: with Linux
// traits the result is /games/root/libraries/a/a.jar: including the colon.
TEST_P(LaunchArgs, ClassPathWithoutJarsEndsWithTheSeparator) {
  auto v = std::make_shared<FakeVersion>();
  v->libraries.push_back(library(server, "a/a.jar", "a", false));
  EXPECT_EQ(launcher(v)->classpath(), "/games/root/libraries/a/a.jar" + GetParam().sep);
}

// The window size and the server reach the game only through what the
// version understands.
TEST_P(LaunchArgs, WindowSizeAndServer) {
  struct Case {
    std::optional<WindowSize> size;
    std::optional<ServerAddress> server;
    bool quickPlay;  // the version has the quick play rule
    Strings tail;
  };
  const ServerAddress server{"10.0.0.7", 25570};
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, {"--plain"}},
      {WindowSize{800, 600}, std::nullopt, true, {"--plain", "--width", "800", "--height", "600"}},
      {std::nullopt, server, true, {"--plain", "--quickPlayMultiplayer", "10.0.0.7:25570"}},
      {std::nullopt, server, false, {"--plain", "--server", "10.0.0.7", "--port", "25570"}},
  };
  for (const auto& c : cases) {
    auto v = std::make_shared<FakeVersion>();
    v->root = "/games/root";
    v->game = {"--plain"};
    v->featureGame["has_custom_resolution"] = {"--width", "${resolution_width}", "--height",
                                               "${resolution_height}"};
    if (c.quickPlay)
      v->featureGame["is_quick_play_multiplayer"] = {"--quickPlayMultiplayer",
                                                     "${quickPlayMultiplayer}"};
    auto settings = settingsFor(GetParam().traits);
    settings.windowSize = c.size;
    Launcher l(Context::Background(), v, nullptr, std::nullopt, "/g", settings, c.server);
    const auto args = l.arguments(Player{}, "/g");
    const auto main = std::find(args.begin(), args.end(), v->MainClass());
    ASSERT_NE(main, args.end());
    EXPECT_EQ(Strings(main + 1, args.end()), c.tail) << c.tail.back();
  }
}

// Each form of server address as the game reads it: quick play takes one
// "host:port" text (an IPv6 host in brackets), older versions a bare host and
// a port of their own.
TEST_P(LaunchArgs, ServerAddressFormsReachTheGame) {
  struct Case {
    const char* address;
    Strings quickPlay;
    Strings legacy;
  };
  const Case cases[] = {
      {"play.example.org",
       {"--quickPlayMultiplayer", "play.example.org:25565"},
       {"--server", "play.example.org", "--port", "25565"}},
      {"10.0.0.7:25570",
       {"--quickPlayMultiplayer", "10.0.0.7:25570"},
       {"--server", "10.0.0.7", "--port", "25570"}},
      {"[2001:db8::7]",
       {"--quickPlayMultiplayer", "[2001:db8::7]:25565"},
       {"--server", "2001:db8::7", "--port", "25565"}},
      {"[::1]:25570",
       {"--quickPlayMultiplayer", "[::1]:25570"},
       {"--server", "::1", "--port", "25570"}},
  };
  for (const auto& c : cases) {
    auto server = ParseServerAddress(c.address);
    ASSERT_TRUE(server) << c.address << ": " << server.error().Message();
    for (const bool quickPlay : {true, false}) {
      auto v = std::make_shared<FakeVersion>();
      v->root = "/games/root";
      if (quickPlay)
        v->featureGame["is_quick_play_multiplayer"] = {"--quickPlayMultiplayer",
                                                       "${quickPlayMultiplayer}"};
      Launcher l(Context::Background(), v, nullptr, std::nullopt, "/g",
                 settingsFor(GetParam().traits), *server);
      const auto args = l.arguments(Player{}, "/g");
      const auto main = std::find(args.begin(), args.end(), v->MainClass());
      ASSERT_NE(main, args.end());
      EXPECT_EQ(Strings(main + 1, args.end()), quickPlay ? c.quickPlay : c.legacy) << c.address;
    }
  }
}

TEST_P(LaunchArgs, MemoryFromTheSettings) {
  for (const int memory : {kDefaultMemoryMB, 2048}) {
    auto v = std::make_shared<FakeVersion>();
    v->root = "/games/root";
    auto settings = settingsFor(GetParam().traits);
    settings.memoryMB = memory;
    Launcher l(Context::Background(), v, nullptr, std::nullopt, "/g", settings);
    const auto args = l.arguments(Player{}, "/g");
    const auto mb = std::to_string(memory) + "m";
    EXPECT_EQ(std::count(args.begin(), args.end(), "-Xmx" + mb), 1) << memory;
    EXPECT_EQ(std::count(args.begin(), args.end(), "-Xms" + mb), 1) << memory;
  }
}

// The suite runs once per platform, and the name function ends each test's name in the platform's
// name. GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Traits, LaunchArgs,
                         ::testing::Values(Platform{platform::PlatformTraits::Linux(), ":"},
                                           Platform{platform::PlatformTraits::Windows(), ";"}),
                         [](const auto& info) { return info.param.traits.osName; });

// Variables whose names start with JAVA_HOME are dropped, JAVA_HOMEX included, while the
// lower-case java_home stays because the match is case-sensitive. The runtime's own JAVA_HOME is
// then added at the end, and the entries that stay keep their order.
TEST(GameEnvironment, EveryJavaHomeEntryGivesWayToTheRuntimes) {
  const Strings own = {"PATH=/usr/bin",    "JAVA_HOME=/opt/jdk", "JAVA_HOME_17=/opt/jdk17",
                       "java_home=/lower", "HOME=/root",         "JAVA_HOMEX=1"};
  EXPECT_EQ(GameEnvironment(own, "/rt/home"),
            (Strings{"PATH=/usr/bin", "java_home=/lower", "HOME=/root", "JAVA_HOME=/rt/home"}));
}

TEST(GameEnvironment, MaskedArgumentsHideEveryOccurrence) {
  // The token is replaced inside longer arguments as well, so x-tok-tok has both of its parts
  // hidden.
  EXPECT_EQ(MaskedArguments({"--accessToken", "tok", "x-tok-tok"}, "tok"),
            "[--accessToken ******** x-********-********]");
  EXPECT_EQ(MaskedArguments({"a", "b"}, ""), "[a b]");
}

TEST(GameExit, TheRuntimeIsSuspectedWhenTheGameNeverGotGoing) {
  using namespace std::chrono_literals;
  // Exit status, running time and output are weighed together. The second and third rows share
  // status 255: ending after 2 seconds casts doubt on the runtime, while 600 seconds and a line
  // from the game's own log do not.
  const struct {
    int status;
    std::chrono::seconds ran;
    std::string_view output;
    bool suspect;
  } cases[] = {
      {1, 600s, "", true},  // the java program's own failure status
      {255, 2s, "", true},  // ended at once
      {255, 600s, "[Render thread/ERROR]: crashed\n", false},
      {134, 600s, "# A fatal error has been detected by the Java Runtime Environment:\n", true},
      {1, 600s, "Error occurred during initialization of VM\n", true},
      {2, 600s, "Error: Could not create the Java Virtual Machine.\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuntimeMayBeAtFault(c.status, c.ran, c.output), c.suspect)
        << c.status << " after " << c.ran.count() << "s: " << c.output;
  }
}

// Run with a stand-in java program in the runtime's place: it records what it
// was given and exits with the status the test asks for.
class RunGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto java = cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre/bin/java";
    WriteFile(java,
              "#!/bin/sh\n"
              "out=\"$PWD/run-report\"\n"
              "printf '%s\\n' \"$@\" > \"$out.args\"\n"
              "env > \"$out.env\"\n"
              "pwd > \"$out.pwd\"\n"
              "cat > \"$out.stdin\"\n"
              "echo \"game run ${FAKE_JAVA_RUN:-1}\"\n"
              "echo 'game warning' >&2\n"
              "exit ${FAKE_JAVA_EXIT:-0}\n");
    fs::permissions(java, fs::perms::owner_all);
    // Recorded as a runtime unpacked from the settings' archive would be.
    ASSERT_TRUE(runtime::RecordUnpackedRuntime(
        java.parent_path().parent_path().string(),
        settingsFor(platform::PlatformTraits::Linux()).meta.runtime.archiveSha256));
    version->root = (cache.Path() / "root").string();
    version->jvm = {"-Dx=${natives_directory}"};
    version->game = {"--accessToken", "${auth_access_token}", "--gameDir", "${game_directory}"};
    gameDir = cache.Path() / "instances/pack";
  }
  void TearDown() override {
    platform::ClearEnvironmentValue("FAKE_JAVA_EXIT");
    platform::ClearEnvironmentValue("FAKE_JAVA_RUN");
  }

  Result<> run() {
    auto settings = settingsFor(platform::PlatformTraits::Linux());
    settings.meta.runtime.staticHostBase = "http://127.0.0.1:1";  // never asked
    Launcher l(Context::Background(), version,
               std::make_unique<net::DownloadScheduler>(Context::Background(), version->root),
               std::nullopt, gameDir.string(), settings);
    return l.Run(player);
  }

  meta::test::ScopedCacheDir cache;
  std::shared_ptr<FakeVersion> version = std::make_shared<FakeVersion>();
  fs::path gameDir;
  Player player;
};

TEST_F(RunGame, StartsJavaInTheGameFolderWithOneJavaHome) {
  platform::SetEnvironmentValue("JAVA_HOME", "/somewhere/else");
  platform::SetEnvironmentValue("JAVA_HOME_17", "/else/17");
  orvane::test::LogCapture log;
  auto ran = run();
  platform::ClearEnvironmentValue("JAVA_HOME");
  platform::ClearEnvironmentValue("JAVA_HOME_17");
  ASSERT_TRUE(ran) << ran.error().Message();

  const std::string home = (cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre").string();
  EXPECT_EQ(
      ReadFile(gameDir / "run-report.args"),
      "-Dminecraft.client.jar=" + version->root +
          "/versions/1.0/1.0.jar\n-Xmx4092m\n-Xms4092m\n-Dx=" + version->root +
          "/versions/1.0/"
          "natives\nnet.minecraft.client.main.Main\n--accessToken\nsecret-token-123\n--gameDir\n" +
          gameDir.string() + "\n");
  const auto env = ReadFile(gameDir / "run-report.env");
  EXPECT_NE(env.find("\nJAVA_HOME=" + home + "\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("JAVA_HOME_17"), std::string::npos) << env;
  EXPECT_EQ(env.find("/somewhere/else"), std::string::npos) << env;
  EXPECT_EQ(ReadFile(gameDir / "run-report.pwd"), gameDir.string() + "\n");
  EXPECT_EQ(ReadFile(gameDir / "run-report.stdin"), "") << "standard input is not connected";

  EXPECT_TRUE(log.Contains("ARGS: [-Dminecraft.client.jar=")) << log.All();
  EXPECT_TRUE(log.Contains("--accessToken ******** --gameDir")) << log.All();
  EXPECT_FALSE(log.Contains("secret-token-123")) << "the token never reaches the log";
}

TEST_F(RunGame, EachRunsOutputIsKeptInTheGameFolderWithTheRunBefore) {
  ASSERT_TRUE(run());
  const auto logs = gameDir / "logs";
  EXPECT_EQ(ReadFile(logs / "launcher-run.log"), "game run 1\ngame warning\n");

  platform::SetEnvironmentValue("FAKE_JAVA_RUN", "2");
  platform::SetEnvironmentValue("FAKE_JAVA_EXIT", "1");
  EXPECT_FALSE(run());
  EXPECT_EQ(ReadFile(logs / "launcher-run.log"), "game run 2\ngame warning\n")
      << "a failed run's output is kept too";
  EXPECT_EQ(ReadFile(logs / "launcher-run.previous.log"), "game run 1\ngame warning\n");

  // Without a logs folder the game still starts.
  fs::remove_all(logs);
  WriteFile(logs, "a file");
  platform::ClearEnvironmentValue("FAKE_JAVA_EXIT");
  orvane::test::LogCapture log;
  auto ran = run();
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_TRUE(log.Contains("the game's output is not kept")) << log.All();
}

// Before each start the natives folder is checked against its record: a
// library cut short is unpacked again from its archive; with the archive
// damaged too the start is refused before the game runs.
TEST_F(RunGame, NativeLibrariesAreCheckedBeforeEachStart) {
  meta::test::FileServer server;  // only names addresses; nothing is fetched
  const auto archive = zipOf(cache.Path(), "liblwjgl.so", "native code");
  auto lib = library(server, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl", false);
  addNatives(server, lib, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives.jar", archive);
  version->libraries.push_back(lib);
  const auto archivePath =
      version->root + "/libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives.jar";
  WriteFile(archivePath, archive);
  const auto native = version->NativesDir() + "/liblwjgl.so";

  ASSERT_TRUE(run());
  EXPECT_EQ(ReadFile(native), "native code");
  fs::resize_file(native, 4);
  ASSERT_TRUE(run());
  EXPECT_EQ(ReadFile(native), "native code") << "repaired before the start";

  fs::resize_file(native, 4);
  WriteFile(archivePath, "damaged");
  fs::remove(gameDir / "run-report.args");
  auto refused = run();
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().Is<NativesFailures>()) << refused.error().Message();
  EXPECT_EQ(refused.error().Find<UnmatchedFiles>()->Count, 1u) << "Verify every file puts it back";
  EXPECT_FALSE(fs::exists(gameDir / "run-report.args")) << "the game did not start";
}

TEST_F(RunGame, NonZeroExitAndMissingRuntimeFail) {
  platform::SetEnvironmentValue("FAKE_JAVA_EXIT", "1");
  auto failed = run();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "launch failed: exit status 1");
  ASSERT_NE(failed.error().Cause(), nullptr);
  EXPECT_EQ(failed.error().Cause()->Message(), "exit status 1");
  const auto* ended = failed.error().Find<GameExit>();
  ASSERT_NE(ended, nullptr) << "the page is told how the game ended";
  EXPECT_EQ(*ended, (GameExit{1, true}));

  // A java program cut short, emptied or gone, with its host unreachable: the
  // start is refused as the runtime's fault and the game never runs.
  const auto java = cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre/bin/java";
  const std::pair<const char*, std::function<void()>> damages[] = {
      {"cut short", [&] { fs::resize_file(java, 10); }},
      {"emptied", [&] { fs::resize_file(java, 0); }},
      {"gone", [&] { fs::remove_all(cache.Path() / "OrvaneLauncher/jre"); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    fs::remove(gameDir / "run-report.args");
    damage();
    auto unusable = run();
    ASSERT_FALSE(unusable);
    EXPECT_TRUE(unusable.error().Message().starts_with(
        "unable to extact jre: the Java runtime jdk-17.0.3+7-jre cannot be used: "))
        << unusable.error().Message();
    const auto* payload = unusable.error().Find<runtime::RuntimeUnusable>();
    ASSERT_NE(payload, nullptr) << "the page offers to repair Java";
    EXPECT_EQ(payload->component, "jdk-17.0.3+7-jre");
    EXPECT_FALSE(fs::exists(gameDir / "run-report.args")) << "the game was started";
  }

  // The game folder cannot be made.
  fs::remove_all(cache.Path() / "instances");
  WriteFile(cache.Path() / "instances", "a file");
  auto noFolder = run();
  ASSERT_FALSE(noFolder);
  EXPECT_TRUE(noFolder.error().Message().starts_with("unable to create game dir: "))
      << noFolder.error().Message();
}

}  // namespace
}  // namespace orvane::game
