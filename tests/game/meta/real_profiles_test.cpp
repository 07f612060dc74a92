// The real published profiles: every expected value here was read from the
// files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/meta/profile_json.hpp"
#include "support/temp_dir.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {
namespace {

using platform::PlatformTraits;
using Strings = std::vector<std::string>;

// Reads a fixture and decodes it as T. Problems are recorded with the file's name and an empty T
// is returned, so a test that indexes into Libraries asserts the size first.
template <class T>
T load(const std::string& rel) {
  auto text = test::ReadFile(std::string(ORVANE_FIXTURES_DIR) + "/" + rel);
  EXPECT_FALSE(text.empty()) << rel;
  auto v = json::Decode<T>(text);
  EXPECT_TRUE(v) << rel << ": " << (v ? "" : v.error().Message());
  return v.value_or(T{});
}

// The names that pass the rules, in the order of the profile and with repeats kept. Whether a
// library has a native archive plays no part.
Strings allowedNames(const JSONVanilla& p, const PlatformTraits& t) {
  Strings out;
  for (const auto& l : p.Libraries)
    if (l.NativeAllows(t)) out.push_back(l.Name);
  return out;
}

// Matches at the very end of the name, so ":natives-windows" does not count the "-x86" jars.
std::size_t countWithSuffix(const Strings& names, std::string_view suffix) {
  return std::count_if(names.begin(), names.end(), [&](const std::string& n) {
    // The length is compared first, because the subtraction below is unsigned and would wrap round
    // for a name shorter than the suffix.
    return n.size() >= suffix.size() &&
           n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
}

// The placeholders are expected as they stand: building the flags chooses and orders them but does
// not fill them in. The 1.19.4 test uses the same list.
const Strings kGame1201 = {
    "--username",    "${auth_player_name}",  "--version",   "${version_name}",
    "--gameDir",     "${game_directory}",    "--assetsDir", "${assets_root}",
    "--assetIndex",  "${assets_index_name}", "--uuid",      "${auth_uuid}",
    "--accessToken", "${auth_access_token}", "--clientId",  "${clientid}",
    "--xuid",        "${auth_xuid}",         "--userType",  "${user_type}",
    "--versionType", "${version_type}"};

// A profile of the newer form, where native jars are libraries of their own with rules, and the
// arguments are lists in which some entries depend on the system.
TEST(RealProfiles, Version1201) {
  auto p = load<JSONVanilla>("versions/1.20.1.json");
  EXPECT_EQ(p.ID, "1.20.1");
  EXPECT_EQ(p.MainClass, "net.minecraft.client.main.Main");
  EXPECT_EQ(p.AssetIndex.ID, "5");
  EXPECT_EQ(
      p.AssetIndex.URL,
      "https://piston-meta.mojang.com/v1/packages/9d58fdd2538c6877fb5c5c558ebc60ee0b6d0e84/5.json");
  ASSERT_EQ(p.Libraries.size(), 88u);

  auto win = allowedNames(p, PlatformTraits::Windows());
  auto lin = allowedNames(p, PlatformTraits::Linux());
  EXPECT_EQ(win.size(), 64u);
  EXPECT_EQ(lin.size(), 52u);
  // Seven LWJGL modules, three Windows native jars each (plain, arm64, x86).
  EXPECT_EQ(countWithSuffix(win, ":natives-windows"), 7u);
  // The x86 jars pass on 64-bit Windows as well, so NativeAllows does not narrow the choice by the
  // architecture in a library's name.
  EXPECT_EQ(countWithSuffix(win, ":natives-windows-x86"), 7u);
  EXPECT_EQ(countWithSuffix(win, ":natives-linux"), 0u);
  EXPECT_EQ(countWithSuffix(lin, ":natives-linux"), 7u);
  EXPECT_EQ(countWithSuffix(lin, ":natives-windows"), 0u);
  // This jar spells its classifier differently, so the ":natives-linux" count above does not
  // include it.
  EXPECT_EQ(countWithSuffix(lin, ":linux-x86_64"), 1u);
  // The profile lists this library, but its rules keep it from Windows.
  EXPECT_EQ(std::count(win.begin(), win.end(), "ca.weblite:java-objc-bridge:1.1"), 0);

  // No "natives" members in this profile: nothing to pick on any platform.
  for (const auto& l : p.Libraries) {
    EXPECT_FALSE(l.hasNatives()) << l.Name;
    EXPECT_FALSE(l.GetNatives(PlatformTraits::Windows())) << l.Name;
    EXPECT_EQ(l.fixArtifactURIs("B/", PlatformTraits::Linux()), l)
        << "complete artifacts stay: " << l.Name;
  }

  const Strings plainJvm = {"-Djava.library.path=${natives_directory}",
                            "-Djna.tmpdir=${natives_directory}",
                            "-Dorg.lwjgl.system.SharedLibraryExtractPath=${natives_directory}",
                            "-Dio.netty.native.workdir=${natives_directory}",
                            "-Dminecraft.launcher.brand=${launcher_name}",
                            "-Dminecraft.launcher.version=${launcher_version}",
                            "-cp",
                            "${classpath}"};
  // The flag bound to Windows is expected after all the plain ones, even after the "-cp" pair. The
  // comparison covers the order, so collecting the flags differently would show here.
  Strings windowsJvm = plainJvm;
  windowsJvm.push_back(
      "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump");
  EXPECT_EQ(p.Arguments.BuildJvmFlags(PlatformTraits::Windows()), windowsJvm);
  EXPECT_EQ(p.Arguments.BuildJvmFlags(PlatformTraits::Linux()), plainJvm);
  EXPECT_EQ(p.Arguments.BuildGameFlags(PlatformTraits::Linux()), kGame1201);

  auto client = p.ClientJAR();
  // The client jar is stored under the profile's id, used both as folder and as file name.
  EXPECT_EQ(std::filesystem::path(client->FilePath()),
            std::filesystem::path("versions/1.20.1/1.20.1.jar"));
  EXPECT_EQ(client->FileSize(), 23028853);
  EXPECT_EQ(client->FileURL(),
            "https://piston-data.mojang.com/v1/objects/0c3ec587af28e5a785c0b4a7b8a30f9a8f78f838/"
            "client.jar");
  // FileSha1 gives raw bytes; they are turned back into text to compare them with the hash that
  // also appears in the address.
  EXPECT_EQ(HashSha1::FromDigest(client->FileSha1()).Text(),
            "0c3ec587af28e5a785c0b4a7b8a30f9a8f78f838");
}

// Covers rules that look at the version of the system as well as its name: two of the Windows
// flags apply to Windows 10 alone.
TEST(RealProfiles, Version1194) {
  auto p = load<JSONVanilla>("versions/1.19.4.json");
  ASSERT_EQ(p.Libraries.size(), 83u);
  auto win = allowedNames(p, PlatformTraits::Windows());
  auto lin = allowedNames(p, PlatformTraits::Linux());
  EXPECT_EQ(win.size(), 58u);
  EXPECT_EQ(lin.size(), 53u);
  // The native jar is a library of its own here, and each system takes the one made for it.
  EXPECT_EQ(std::count(win.begin(), win.end(), "com.mojang:text2speech:1.13.9:natives-windows"), 1);
  EXPECT_EQ(std::count(lin.begin(), lin.end(), "com.mojang:text2speech:1.13.9:natives-linux"), 1);

  const Strings plainJvm = {
      "-Djava.library.path=${natives_directory}", "-Dminecraft.launcher.brand=${launcher_name}",
      "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"};
  Strings windowsJvm = plainJvm;
  // All three extra flags, in the order expected on Windows 10.
  windowsJvm.insert(
      windowsJvm.end(),
      {"-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump",
       "-Dos.name=Windows 10", "-Dos.version=10.0"});
  // An older Windows still gets the heap dump flag, whose rule asks for the system's name but not
  // its version.
  Strings windows7Jvm = plainJvm;
  windows7Jvm.push_back(
      "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump");
  EXPECT_EQ(p.Arguments.BuildJvmFlags(RuleEnvironment(PlatformTraits::Windows(), "6.1.7601")),
            windows7Jvm)
      << "the Windows 10 names only on Windows 10";
  // 10.0.19045 satisfies the version rule and 6.1.7601 above does not; the platform is Windows in
  // both calls, so the version alone makes the difference.
  EXPECT_EQ(p.Arguments.BuildJvmFlags(RuleEnvironment(PlatformTraits::Windows(), "10.0.19045")),
            windowsJvm);
  // Linux with a version of "10.0" gets none of the extra flags: a fitting version does not help
  // when the system's name is another.
  EXPECT_EQ(p.Arguments.BuildJvmFlags(RuleEnvironment(PlatformTraits::Linux(), "10.0")), plainJvm);
  EXPECT_EQ(p.Arguments.BuildGameFlags(PlatformTraits::Linux()), kGame1201)
      << "1.19.4 has the same plain game list";
  EXPECT_EQ(p.AssetIndex.ID, "3");
}

// A profile of the older form, where one library entry carries the native archives of several
// systems as classifiers and GetNatives has to pick among them.
TEST(RealProfiles, Version1122LegacyWithNatives) {
  auto p = load<JSONVanilla>("versions/1.12.2.json");
  ASSERT_EQ(p.Libraries.size(), 39u);
  EXPECT_EQ(allowedNames(p, PlatformTraits::Windows()).size(), 34u);
  EXPECT_EQ(allowedNames(p, PlatformTraits::Linux()).size(), 34u);
  EXPECT_TRUE(p.UsesLegacyArguments());
  // GameArguments and JvmArguments are asked here, and not the Arguments member, because they also
  // serve the older form. The list has no --clientId and no --xuid, unlike that of 1.20.1.
  EXPECT_EQ(p.GameArguments(PlatformTraits::Windows()),
            (Strings{"--username", "${auth_player_name}", "--version", "${version_name}",
                     "--gameDir", "${game_directory}", "--assetsDir", "${assets_root}",
                     "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
                     "--accessToken", "${auth_access_token}", "--userType", "${user_type}",
                     "--versionType", "${version_type}"}));
  // The same five entries that 1.19.4 has as its plain flags, so an old profile also gets its
  // natives folder and class path.
  EXPECT_EQ(p.JvmArguments(PlatformTraits::Linux()),
            (Strings{"-Djava.library.path=${natives_directory}",
                     "-Dminecraft.launcher.brand=${launcher_name}",
                     "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"}));
  EXPECT_EQ(p.AssetIndex.ID, "1.12");

  struct Chosen {
    std::string library, path, sha1;
  };
  // A library counts when its rules let it in and it also has an archive for the platform. Of the
  // 34 allowed libraries that leaves three on each system.
  auto chosen = [&](const PlatformTraits& t) {
    std::vector<Chosen> out;
    for (const auto& l : p.Libraries) {
      if (!l.NativeAllows(t)) continue;
      if (auto n = l.GetNatives(t)) out.push_back({l.Name, n->Path, n->Sha1.Text()});
    }
    return out;
  };
  auto win = chosen(PlatformTraits::Windows());
  // The entries are read by index below, so a wrong count has to stop the test here.
  ASSERT_EQ(win.size(), 3u);
  EXPECT_EQ(win[0].library, "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209");
  // The group org.lwjgl.lwjgl gives three folders, and the classifier ends the file name.
  EXPECT_EQ(win[0].path,
            "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
            "lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar");
  EXPECT_EQ(win[0].sha1, "b84d5102b9dbfabfeb5e43c7e2828d98a7fc80e0");
  EXPECT_EQ(win[1].path,
            "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-windows.jar");
  EXPECT_EQ(win[1].sha1, "385ee093e01f587f30ee1c8a2ee7d408fd732e16");
  EXPECT_EQ(win[2].path, "com/mojang/text2speech/1.10.3/text2speech-1.10.3-natives-windows.jar");
  EXPECT_EQ(win[2].sha1, "84a4b856389cc4f485275b1f63497a95a857a443");

  // The same three libraries in the same order; the checksums differ from the Windows ones, which
  // shows that other archives were picked.
  auto lin = chosen(PlatformTraits::Linux());
  ASSERT_EQ(lin.size(), 3u);
  EXPECT_EQ(lin[0].sha1, "931074f46c795d2f7b30ed6395df5715cfd7675b");
  EXPECT_EQ(lin[1].path,
            "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-linux.jar");
  EXPECT_EQ(lin[1].sha1, "7ff832a6eb9ab6a767f1ade2b548092d0fa64795");
  EXPECT_EQ(lin[2].sha1, "ab7896aec3b3dd272b06194357f2d98f832c0cfc");

  // The osx-only bridge has no native for either platform, and the old
  // lwjgl-platform is osx-only by its rules.
  for (const auto& l : p.Libraries) {
    if (l.Name == "ca.weblite:java-objc-bridge:1.0.0") {
      EXPECT_FALSE(l.GetNatives(PlatformTraits::Windows()));
      EXPECT_FALSE(l.GetNatives(PlatformTraits::Linux()));
    }
    // Checked for every library in the profile, so neither those with classifiers nor those with a
    // plain artifact may be altered.
    EXPECT_EQ(l.fixArtifactURIs("B/", PlatformTraits::Linux()), l)
        << "classifiers given, nothing to fix: " << l.Name;
  }
  // "rules" absent versus present.
  EXPECT_FALSE(p.Libraries[0].Rules.has_value());
}

// A loader profile builds on another version, named in InheritsFrom, and brings only its own 11
// libraries, main class and flags.
TEST(RealProfiles, FabricLoaderProfile) {
  auto p = load<JSONFabric>("fabric/fabric-loader-0.14.19-1.19.4.json");
  EXPECT_EQ(p.InheritsFrom, "1.19.4");
  EXPECT_EQ(p.ID, "fabric-loader-0.14.19-1.19.4");
  EXPECT_EQ(p.MainClass, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  ASSERT_EQ(p.Libraries.size(), 11u);
  EXPECT_EQ(allowedNames(p, PlatformTraits::Windows()).size(), 11u);
  EXPECT_EQ(allowedNames(p, PlatformTraits::Linux()).size(), 11u);
  // The flag has a space after the equals sign and one at its end. It must stay a single argument
  // with both kept, neither split nor trimmed.
  EXPECT_EQ(p.Arguments.BuildJvmFlags(PlatformTraits::Windows()),
            (Strings{"-DFabricMcEmu= net.minecraft.client.main.Main "}));
  EXPECT_EQ(p.Arguments.BuildJvmFlags(PlatformTraits::Linux()),
            (Strings{"-DFabricMcEmu= net.minecraft.client.main.Main "}));
  EXPECT_TRUE(p.Arguments.BuildGameFlags(PlatformTraits::Linux()).empty());
  // An empty list of game flags does not make a profile count as one of the older form.
  EXPECT_FALSE(p.UsesLegacyArguments());

  const std::string base = "https://maven.fabricmc.net/";
  // In the order of the profile, since the loop below pairs them by index; the size asserted above
  // keeps that index inside the table. The "+" in some versions stays as it is in paths and
  // addresses.
  const std::pair<std::string, std::string> expected[] = {
      {"net/fabricmc/tiny-mappings-parser/0.3.0+build.17/tiny-mappings-parser-0.3.0+build.17.jar",
       ""},
      {"net/fabricmc/sponge-mixin/0.12.4+mixin.0.8.5/sponge-mixin-0.12.4+mixin.0.8.5.jar", ""},
      {"net/fabricmc/tiny-remapper/0.8.2/tiny-remapper-0.8.2.jar", ""},
      {"net/fabricmc/access-widener/2.1.0/access-widener-2.1.0.jar", ""},
      {"org/ow2/asm/asm/9.4/asm-9.4.jar", ""},
      {"org/ow2/asm/asm-analysis/9.4/asm-analysis-9.4.jar", ""},
      {"org/ow2/asm/asm-commons/9.4/asm-commons-9.4.jar", ""},
      {"org/ow2/asm/asm-tree/9.4/asm-tree-9.4.jar", ""},
      {"org/ow2/asm/asm-util/9.4/asm-util-9.4.jar", ""},
      {"net/fabricmc/intermediary/1.19.4/intermediary-1.19.4.jar", ""},
      {"net/fabricmc/fabric-loader/0.14.19/fabric-loader-0.14.19.jar", ""},
  };
  for (std::size_t i = 0; i < p.Libraries.size(); ++i) {
    // These entries have no artifact of their own, so the path, the address and the local file all
    // come from the coordinate and the base.
    auto fixed = p.Libraries[i].fixArtifactURIs(base, PlatformTraits::Linux());
    EXPECT_EQ(fixed.Downloads.Artifact.Path, expected[i].first);
    EXPECT_EQ(fixed.Downloads.Artifact.URL, base + expected[i].first);
    EXPECT_EQ(std::filesystem::path(fixed.Downloads.Artifact.FilePath()),
              std::filesystem::path("libraries/" + expected[i].first));
    EXPECT_EQ(fixed.Downloads.Artifact.Sha1.Text(), "") << "the repository publishes it";
    EXPECT_TRUE(fixed.Downloads.Classifiers.empty());
  }
}

// The asset list in the form the launcher downloads: each object's name leads to the hash it is
// stored under.
TEST(RealProfiles, AssetIndex112) {
  auto index = load<AssetsList>("assets/indexes/1.12.json");
  EXPECT_EQ(index.Objects.size(), 1305u);
  const auto& icon = index.Objects.at("icons/icon_16x16.png");
  EXPECT_EQ(icon.Hash.Text(), "5ff04807c356f1beed0b86ccf659b44b9983e3fa");
  EXPECT_EQ(icon.Size, 781);
  // No storeBase is set here: the local path needs the hash alone, and the base matters just for
  // the address.
  EXPECT_EQ(std::filesystem::path(icon.FilePath()),
            std::filesystem::path("assets/objects/5f/5ff04807c356f1beed0b86ccf659b44b9983e3fa"));
}

// The manifest gives the latest release and, for each version, the address of its profile. In this
// copy the latest release is also the first entry.
TEST(RealProfiles, Manifest) {
  auto m = load<VersionJSON>("manifest/version_manifest_v2.json");
  EXPECT_EQ(m.Latest.Release, "1.17");
  ASSERT_FALSE(m.Versions.empty());
  EXPECT_EQ(m.Versions[0].ID, "1.17");
  EXPECT_EQ(m.Versions[0].URL,
            "https://launchermeta.mojang.com/v1/packages/44fa141917df947ed5a138f5cfe667a34f7bbaca/"
            "1.17.json");
  // This copy stops at 1.17, so the 1.20.1 profile used above cannot be looked up through it.
  for (const auto& v : m.Versions) EXPECT_NE(v.ID, "1.20.1") << "newer than the manifest";
}

}  // namespace
}  // namespace orvane::meta
