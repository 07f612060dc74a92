// The command line and the library files of the published 1.12.2 (the older
// "minecraftArguments" form) and 1.21.1 profiles, on both platforms' traits.
// Every expected value was read from the profiles themselves.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/launcher.hpp"
#include "game/library_files.hpp"
#include "game/meta/vanilla.hpp"
#include "game_fixture.hpp"
#include "util/json_read.hpp"

namespace orvane::game {
namespace {

using namespace test;
using platform::PlatformTraits;
using Strings = std::vector<std::string>;

// Builds a version from a stored profile as the launcher would hold it, without any network. The
// root set here is the prefix of the library, asset and natives paths expected below.
std::shared_ptr<meta::VanillaVersion> loadVersion(const std::string& id,
                                                  const meta::MetaSettings& settings) {
  auto profile = json::Decode<meta::JSONVanilla>(
      ReadFile(std::string(ORVANE_FIXTURES_DIR) + "/versions/" + id + ".json"));
  // A failed decode is recorded but does not stop the function; value_or then supplies an empty
  // profile, so the error is never dereferenced as a value.
  EXPECT_TRUE(profile) << (profile ? "" : profile.error().Message());
  auto v = std::make_shared<meta::VanillaVersion>();
  v->meta = profile.value_or(meta::JSONVanilla{});
  v->meta.Libraries =
      meta::FixLibraries(v->meta.Libraries, "https://libraries.example/", settings.traits);
  v->gameVersion = id;
  v->root = "/games/root";
  v->traits = settings.traits;
  v->osVersion = settings.osVersion;
  return v;
}

// Keeps empty pieces: "a::b" split at ":" gives "a", "" and "b", and an empty text gives one empty
// piece. The separator must not be empty, or start would never advance and the loop would not end.
Strings split(const std::string& text, const std::string& separator) {
  Strings out;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    // When no separator is left, end is npos and substr takes the rest of the text.
    out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return out;
    start = end + separator.size();
  }
}

// The older versions take the server as options of their own, the newer
// ones through quick play; only 1.21.1 has the window-size rule.
const Strings kLegacyGame = {"--username",    "Steve",
                             "--version",     "OrvaneLauncher 0.1.86",
                             "--gameDir",     "/games/instances/pack",
                             "--assetsDir",   "/games/root/assets",
                             "--assetIndex",  "1.12",
                             "--uuid",        "0f5e5a1e-uuid",
                             "--accessToken", "secret-token-123",
                             "--userType",    "mojang",
                             "--versionType", "OrvaneLauncher 0.1.86",
                             "--server",      "play.example.org",
                             "--port",        "25565"};
// Compared element by element, so the order counts as well as the values. The test sets a window
// size and a client id for both versions; that --width, --height and --clientId appear only here
// comes from the profiles. The server is one host:port value, where the older form has two
// options.
const Strings kGame1211 = {"--username",
                           "Steve",
                           "--version",
                           "OrvaneLauncher 0.1.86",
                           "--gameDir",
                           "/games/instances/pack",
                           "--assetsDir",
                           "/games/root/assets",
                           "--assetIndex",
                           "17",
                           "--uuid",
                           "0f5e5a1e-uuid",
                           "--accessToken",
                           "secret-token-123",
                           "--clientId",
                           "orvane-client-id",
                           "--userType",
                           "mojang",
                           "--versionType",
                           "OrvaneLauncher 0.1.86",
                           "--width",
                           "1280",
                           "--height",
                           "720",
                           "--quickPlayMultiplayer",
                           "play.example.org:25565"};

// list is taken by value, so the shared constants passed in stay as they are.
Strings with(Strings list, const Strings& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

// One profile on one platform with the values expected from it. classPath is one more than jars in
// each case, for example 32 and 33, because the client jar is not among the libraries.
struct Case {
  std::string version;
  PlatformTraits traits;
  std::size_t jars;       // library jars fetched
  Strings natives;        // file names of the native jars and archives fetched
  Strings jvm;            // JVM arguments between -Xms and the main class
  Strings game;           // game arguments
  std::size_t classPath;  // class path entries, the client jar included
};

class RealVersions : public ::testing::TestWithParam<Case> {};

TEST_P(RealVersions, LibrariesClassPathAndArguments) {
  const auto& c = GetParam();
  auto settings = settingsFor(c.traits);
  // Set by hand to suit the platform under test, so the outcome does not depend on the machine
  // that runs the test.
  settings.meta.osVersion = c.traits.osName == "windows" ? "10.0.19045" : "6.1.0-13-amd64";
  settings.windowSize = WindowSize{1280, 720};
  settings.clientId = "orvane-client-id";
  auto v = loadVersion(c.version, settings.meta);

  Strings natives;
  std::size_t jars = 0;
  for (const auto& file : LibraryFiles(*v, settings.meta.Rules())) {
    EXPECT_NE(file.artifact.FileSha1(), net::Sha1Digest{}) << file.artifact.Path;
    // Without a slash rfind gives npos, and adding one wraps to 0, so the whole path is taken as
    // the name.
    const auto name = file.artifact.Path.substr(file.artifact.Path.rfind('/') + 1);
    // Natives come in two forms. 1.12.2 has archives marked native, which are unpacked and stay
    // off the class path; 1.21.1 has ordinary jars with "-natives-" in their names, which are on
    // it. The latter are therefore counted both here and in jars: 8 of the 56 on Linux.
    if (file.native || name.find("-natives-") != std::string::npos) natives.push_back(name);
    if (!file.native) ++jars;
  }
  EXPECT_EQ(jars, c.jars);
  EXPECT_EQ(natives, c.natives);

  // The launcher only assembles its class path and arguments here; nothing is started, so the
  // paths need not exist.
  Launcher launcher(Context::Background(), v, nullptr, std::nullopt, "/games/instances/pack",
                    settings, ServerAddress{"play.example.org", 25565});
  const auto& sep = c.traits.classPathSeparator;
  // Splitting at the tested platform's separator, not the host's, lets the Windows cases run on
  // any system.
  const auto classPath = split(launcher.classpath(), sep);
  EXPECT_EQ(classPath.size(), c.classPath);
  EXPECT_EQ(classPath.back(), "/games/root/versions/" + c.version + "/" + c.version + ".jar");
  // 1.12.2 names text2speech twice and has libraries with natives only:
  // every jar is there once, and no folder.
  for (const auto& entry : classPath) {
    EXPECT_EQ(entry.find("osx"), std::string::npos) << "no library of another system: " << entry;
    EXPECT_TRUE(entry.ends_with(".jar")) << entry;
    EXPECT_EQ(std::count(classPath.begin(), classPath.end(), entry), 1) << entry;
  }

  Player player;
  const auto args = launcher.arguments(player, "/games/instances/pack");
  // The main class divides the command line: JVM arguments come before it and game arguments after
  // it.
  const auto main = std::find(args.begin(), args.end(), "net.minecraft.client.main.Main");
  ASSERT_NE(main, args.end());
  // Skips the first three arguments, up to and including -Xms; the profile's own follow.
  Strings jvm(args.begin() + 3, main);
  // The class path was checked entry by entry above. A placeholder keeps it out of the expected
  // lists, so both platforms can share one list despite their different separators.
  for (auto& a : jvm)
    if (a == launcher.classpath()) a = "<class path>";
  // Every one of these profiles names its log4j configuration, which the
  // versions before log4j 2.15 need against lookups in logged messages.
  EXPECT_EQ(jvm, with(c.jvm, {"-Dlog4j.configurationFile=/games/root/assets/log_configs/"
                              "client-1.12.xml"}));
  EXPECT_EQ(Strings(main + 1, args.end()), c.game);
}

// The -cp flag and its value come last here; the log4j argument is appended by the test itself.
const Strings kLegacyJvm = {"-Djava.library.path=/games/root/versions/1.12.2/natives",
                            "-Dminecraft.launcher.brand=OrvaneLauncher",
                            "-Dminecraft.launcher.version=0.1.86", "-cp", "<class path>"};
// Four properties point at the same natives folder, where the older version sets only
// java.library.path.
const Strings kJvm1211 = {
    "-Djava.library.path=/games/root/versions/1.21.1/natives",
    "-Djna.tmpdir=/games/root/versions/1.21.1/natives",
    "-Dorg.lwjgl.system.SharedLibraryExtractPath=/games/root/versions/1.21.1/natives",
    "-Dio.netty.native.workdir=/games/root/versions/1.21.1/natives",
    "-Dminecraft.launcher.brand=OrvaneLauncher",
    "-Dminecraft.launcher.version=0.1.86",
    "-cp",
    "<class path>"};

// Modules form the outer loop and suffixes the inner one, matching the order in which the files
// are listed. One suffix gives 8 names and three give 24, beginning with the three files of
// lwjgl-freetype.
Strings lwjglNatives(const Strings& suffixes) {
  Strings out;
  for (const char* module : {"lwjgl-freetype", "lwjgl-glfw", "lwjgl-jemalloc", "lwjgl-openal",
                             "lwjgl-opengl", "lwjgl-stb", "lwjgl-tinyfd", "lwjgl"})
    for (const auto& suffix : suffixes)
      out.push_back(std::string(module) + "-3.3.3-" + suffix + ".jar");
  return out;
}

// Each profile runs once per platform. For 1.12.2 only the native file names differ between the
// two. For 1.21.1 Windows also takes the arm64 and x86 natives, and one extra JVM argument that
// follows the class path.
INSTANTIATE_TEST_SUITE_P(
    Profiles, RealVersions,
    ::testing::Values(
        Case{"1.12.2",
             PlatformTraits::Linux(),
             32,
             {"lwjgl-platform-2.9.4-nightly-20150209-natives-linux.jar",
              "jinput-platform-2.0.5-natives-linux.jar", "text2speech-1.10.3-natives-linux.jar"},
             kLegacyJvm,
             kLegacyGame,
             33},
        Case{
            "1.12.2",
            PlatformTraits::Windows(),
            32,
            {"lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar",
             "jinput-platform-2.0.5-natives-windows.jar", "text2speech-1.10.3-natives-windows.jar"},
            kLegacyJvm,
            kLegacyGame,
            33},
        Case{"1.21.1", PlatformTraits::Linux(), 56, lwjglNatives({"natives-linux"}), kJvm1211,
             kGame1211, 57},
        Case{"1.21.1", PlatformTraits::Windows(), 70,
             lwjglNatives({"natives-windows", "natives-windows-arm64", "natives-windows-x86"}),
             with(kJvm1211, {"-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_"
                             "minecraft.exe.heapdump"}),
             kGame1211, 71}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so 1.21.1 on Windows becomes
      // 1_21_1_windows. Version and system together keep the names unique, which GoogleTest
      // requires.
      auto name = info.param.version + "_" + info.param.traits.osName;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

}  // namespace
}  // namespace orvane::game
