// Versions built from the Forge 1.20.1 and NeoForge 21.1 profiles in the
// real shapes, on the real vanilla profiles they inherit from: libraries,
// class path and module path, JVM and game arguments on both systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/game_fixture.hpp"
#include "game/launcher.hpp"
#include "game/loader/loader_fixture.hpp"
#include "game/meta/paths.hpp"
#include "net/download.hpp"

namespace orvane::loader::forge {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using Strings = std::vector<std::string>;

// One row of input for the tests below. `name` is a prefix: texts() appends
// "-install_profile.json" and "-version.json" to it, so both fixtures have to exist under that
// prefix.
struct Loader {
  Family family;
  const char* name;  // the fixtures' prefix
  const char* minecraft;
  // Order matters here: entry i is packed with the contents "jar i", and entry 0 is the one
  // installer() drops for an incomplete archive. The refusal test expects fmlcore in its message,
  // so fmlcore has to stay first in kForge.
  Strings inInstaller;  // what the profile names with an empty address
};

const Loader kForge{Family::Forge,
                    "forge/forge-1.20.1-47.3.0",
                    "1.20.1",
                    {"net/minecraftforge/fmlcore/1.20.1-47.3.0/fmlcore-1.20.1-47.3.0.jar",
                     "net/minecraftforge/javafmllanguage/1.20.1-47.3.0/"
                     "javafmllanguage-1.20.1-47.3.0.jar",
                     "net/minecraftforge/lowcodelanguage/1.20.1-47.3.0/"
                     "lowcodelanguage-1.20.1-47.3.0.jar",
                     "net/minecraftforge/mclanguage/1.20.1-47.3.0/mclanguage-1.20.1-47.3.0.jar",
                     "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-universal.jar"}};
const Loader kNeoForge{Family::NeoForge,
                       "forge/neoforge-21.1.77",
                       "1.21.1",
                       {"net/neoforged/neoforge/21.1.77/neoforge-21.1.77-universal.jar",
                        "net/neoforged/fancymodloader/core/4.0.24/core-4.0.24.jar",
                        "net/neoforged/fancymodloader/language-java/4.0.24/"
                        "language-java-4.0.24.jar"}};

// Reads a loader's two profiles into a fresh temporary root. build() joins the loader's version to
// its vanilla base, and launch() turns the result into a command line.
class ForgeProfiles : public ::testing::Test {
 protected:
  LoaderProfiles texts(const Loader& l) {
    return {fixture(std::string(l.name) + "-install_profile.json"),
            fixture(std::string(l.name) + "-version.json")};
  }

  // An installer holding every file the profile gives no address.
  ZipReader installer(const Loader& l, bool complete = true) {
    std::vector<devworld::ZipEntry> entries;
    // Skipping entry 0 does not renumber the others: in an incomplete archive the second file
    // still holds "jar 1".
    for (std::size_t i = 0; i < l.inInstaller.size(); ++i)
      if (complete || i > 0)
        entries.push_back({"maven/" + l.inInstaller[i], "jar " + std::to_string(i)});
    // Each call writes the same installer.jar, beside the root and not in it. That works because
    // build() has dropped its reader by the time another archive is written.
    const auto path = dir.Path() / "installer.jar";
    orvane::test::WriteFile(path, test::installerZip(entries));
    return ZipReader::Open(path.string()).value();
  }

  Result<ForgeVersion> build(const Loader& l, const platform::PlatformTraits& traits) {
    auto zip = installer(l);
    // The traits go into the shared settings before either read, since vanillaBase() takes them
    // from there too; loader and base must be built for the same system. They stay set after the
    // call.
    settings.traits = traits;
    auto v = ReadLoaderProfiles(l.family, texts(l), l.minecraft, &zip, root, settings);
    // The base is filled in here, after the profiles are read. On a failed read there is no
    // version to give a base, and the error goes back to the test as it is.
    if (v) v->base = test::vanillaBase(l.minecraft, root, settings);
    return v;
  }

  // The traits passed here have to be the ones build() was given, or the command line would be put
  // together for another system than the libraries were picked for.
  Strings launch(const ForgeVersion& v, const platform::PlatformTraits& traits) {
    auto shared = std::make_shared<const ForgeVersion>(v);
    game::Launcher launcher(Context::Background(), shared, nullptr, std::nullopt, root + "/pack",
                            game::test::settingsFor(traits));
    return launcher.arguments(game::test::Player{}, root + "/pack");
  }

  void SetUp() override { fs::create_directories(root); }

  orvane::test::TempDir dir;
  // Declared after `dir`, whose path it needs when the members are initialised. The generic form
  // has forward slashes on any system, so paths the tests join with "/" compare equal as text.
  std::string root = (dir.Path() / "root").generic_string();
  meta::MetaSettings settings = [] {
    meta::MetaSettings s;
    s.librariesBase = "https://libraries.minecraft.net/";
    s.forgeMavenBase = "https://maven.minecraftforge.net/";
    s.neoforgeMavenBase = "https://maven.neoforged.net/releases/";
    return s;
  }();
};

// The value following the first `flag`, as in {"-cp", "a.jar"}, where "-cp" gives "a.jar". A
// missing flag and a flag in last place both give "", so comparing with a non-empty value catches
// either.
std::string after(const Strings& args, const std::string& flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  return it == args.end() || it + 1 == args.end() ? "" : *(it + 1);
}

// Returns the whole argument with its prefix, or "" when there is none; the logging check below
// relies on that "".
std::string startingWith(const Strings& args, const std::string& prefix) {
  for (const auto& a : args)
    if (a.starts_with(prefix)) return a;
  return "";
}

TEST_F(ForgeProfiles, LibrariesWithoutAnAddressComeFromTheInstaller) {
  for (const auto* l : {&kForge, &kNeoForge}) {
    auto v = build(*l, platform::PlatformTraits::Linux());
    ASSERT_TRUE(v) << l->name << ": " << v.error().Message();
    Strings setup;
    for (const auto& lib : v->InstallLibraries()) setup.push_back(lib.Downloads.Artifact.Path);
    for (std::size_t i = 0; i < l->inInstaller.size(); ++i) {
      const auto& path = l->inInstaller[i];
      // The number ties each extracted file to its own archive entry: NeoForge's core jar is entry
      // 1 and must hold "jar 1", so two files swapped on the way out would be noticed.
      EXPECT_EQ(orvane::test::ReadFile(root + "/libraries/" + path), "jar " + std::to_string(i));
      // Needed by the game but found by the loader itself: fetched, not on the class path.
      EXPECT_NE(std::find(setup.begin(), setup.end(), path), setup.end()) << path;
    }
    for (const auto& lib : v->InstallLibraries()) {
      const auto& a = lib.Downloads.Artifact;
      // Each is checked like any library: by the digest of what the installer holds.
      EXPECT_NE(a.FileSha1(), net::Sha1Digest{}) << a.Path;
      // Without an address the file cannot be downloaded later, so it must already be on disk and
      // match its digest. Libraries with an address only need a digest at this point.
      if (a.URL.empty())
        EXPECT_TRUE(net::FileHolds(root + "/libraries/" + a.Path, a.FileSha1())) << a.Path;
    }
  }
  // One the installer lacks is named.
  auto zip = installer(kForge, false);
  // The loop above left fmlcore in root/libraries, and the read is still refused: a copy already
  // on disk does not stand in for the missing entry.
  auto v = ReadLoaderProfiles(Family::Forge, texts(kForge), "1.20.1", &zip, root, settings);
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Message().starts_with(
      "library net.minecraftforge:fmlcore:1.20.1-47.3.0 has no address and is not in the "
      "installer"))
      << v.error().Message();
}

TEST_F(ForgeProfiles, TheLoadersNewerLibraryWins) {
  auto v = build(kNeoForge, platform::PlatformTraits::Linux());
  ASSERT_TRUE(v) << v.error().Message();
  Strings names;
  for (const auto& lib : v->ListLibraries()) names.push_back(lib.Name);
  auto has = [&](const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  // The two versions have different full names, so a merge that compared whole coordinates would
  // keep both. These two checks need it to match on group and artifact.
  EXPECT_TRUE(has("net.sf.jopt-simple:jopt-simple:6.0-alpha-3"));
  EXPECT_FALSE(has("net.sf.jopt-simple:jopt-simple:5.0.4"));
  EXPECT_TRUE(has("org.apache.logging.log4j:log4j-api:2.22.1"));
  // has() would be satisfied by a library listed twice; the count is what rules out a duplicate.
  EXPECT_EQ(std::count(names.begin(), names.end(), "org.apache.logging.log4j:log4j-api:2.22.1"), 1);
  // The game's own libraries the loader does not name stay, natives included.
  EXPECT_TRUE(has("com.mojang:brigadier:1.3.10"));
  EXPECT_TRUE(has("org.lwjgl:lwjgl:3.3.3:natives-linux"));
  // The loader's time carries nanoseconds and no zone: read as it is.
  EXPECT_EQ(v->meta.Time, "2024-10-27T15:38:10.385473551");
}

TEST_F(ForgeProfiles, LaunchArgumentsOnBothSystems) {
  // The separator follows the traits and not the machine running the test, so both rounds give the
  // same result on any system.
  struct System {
    platform::PlatformTraits traits;
    std::string sep;
  } systems[] = {{platform::PlatformTraits::Linux(), ":"},
                 {platform::PlatformTraits::Windows(), ";"}};
  for (const auto& s : systems) {
    auto v = build(kForge, s.traits);
    ASSERT_TRUE(v) << v.error().Message();
    const auto args = launch(*v, s.traits);
    const auto libs = meta::JoinPath({root, "libraries"});

    EXPECT_EQ(v->MainClass(), "cpw.mods.bootstraplauncher.BootstrapLauncher");
    auto main = std::find(args.begin(), args.end(), v->MainClass());
    ASSERT_NE(main, args.end());
    // The vanilla game arguments, then the loader's own.
    EXPECT_EQ(after(args, "--launchTarget"), "forgeclient");
    EXPECT_EQ(after(args, "--fml.forgeVersion"), "47.3.0");
    // A missing --username fails here as well: find() then gives end(), which comes before
    // nothing.
    EXPECT_LT(std::find(args.begin(), args.end(), "--username"),
              std::find(args.begin(), args.end(), "--launchTarget"));

    // The client jar on the class path is the one the ignore list names.
    const auto classpath = after(args, "-cp");
    const auto clientJar = meta::JoinPath({root, "versions/1.20.1/1.20.1.jar"});
    // The leading separator makes the jar an entry of its own at the very end, not just the tail
    // of a longer path.
    EXPECT_TRUE(classpath.ends_with(s.sep + clientJar)) << classpath;
    EXPECT_TRUE(startingWith(args, "-DignoreList=").ends_with(",forge-,1.20.1.jar"));
    EXPECT_NE(classpath.find(meta::JoinPath({libs,
                                             "cpw/mods/securejarhandler/2.1.10/"
                                             "securejarhandler-2.1.10.jar"})),
              std::string::npos);
    // The runtime jars the profile alone names stay off it.
    EXPECT_EQ(classpath.find("fmlcore"), std::string::npos);

    EXPECT_EQ(startingWith(args, "-DlibraryDirectory="), "-DlibraryDirectory=" + libs);
    const auto modulePath = after(args, "-p");
    EXPECT_TRUE(modulePath.starts_with(
        libs + "/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar" + s.sep + libs +
        "/cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar" + s.sep))
        << modulePath;
    // Module path entries start with the libraries folder, so counting that prefix counts entries
    // without splitting on the separator. Searching on from `at + 1` keeps a hit from being found
    // twice.
    std::size_t entries = 0;
    for (auto at = modulePath.find(libs + "/"); at != std::string::npos;
         at = modulePath.find(libs + "/", at + 1))
      ++entries;
    EXPECT_EQ(entries, 8u) << modulePath;
    EXPECT_EQ(after(args, "--add-modules"), "ALL-MODULE-PATH");
    // A "${" left over means a placeholder in one of the profiles got no value, and Java or the
    // game would receive it literally.
    for (const auto& a : args) EXPECT_EQ(a.find("${"), std::string::npos) << a;

    // "logging": {} replaces the game's logging argument.
    EXPECT_EQ(startingWith(args, "-Dlog4j.configurationFile="), "");
    // The override belongs to the loader's version alone; the base keeps its own logging settings
    // unchanged.
    EXPECT_FALSE(v->ClientLogging().Applies());
    EXPECT_TRUE(v->base.ClientLogging().Applies());
  }
}

TEST_F(ForgeProfiles, AProfileForAnotherGameVersionOrWithUnsafePathsIsRefused) {
  auto zip = installer(kForge);
  auto other = ReadLoaderProfiles(Family::Forge, texts(kForge), "1.20.2", &zip, root, settings);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().Message(), "the Forge installer is for \"1.20.1\", not 1.20.2");

  auto climbing = texts(kForge);
  const std::string from = "\"path\": \"net/minecraftforge/mclanguage/";
  // If the fixture no longer held this text, find() would give npos and replace() would throw, so
  // the test cannot go on with an unchanged profile. The three steps up from root/libraries would
  // end above the test's temporary folder.
  climbing.profile.replace(climbing.profile.find(from), from.size(),
                           "\"path\": \"../../../net/minecraftforge/mclanguage/");
  auto refused = ReadLoaderProfiles(Family::Forge, climbing, "1.20.1", &zip, root, settings);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Message().starts_with("unsafe library path"))
      << refused.error().Message();
}

}  // namespace
}  // namespace orvane::loader::forge
