// Fabric versions against the demo world's game services, with the stand-in
// installer the launcher holds running on the runtime it provisions.
#include "game/meta/fabric.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fabric_installer/embedded.hpp"
#include "game/game_host.hpp"
#include "game/launcher.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game_root.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::meta {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::WriteFile;
using Strings = std::vector<std::string>;

// The game host is shared by the suite, while the cache folder belongs to one test, so nothing
// installed by one test is found by the next.
class FabricTest : public test::DemoHostSuite {
 protected:
  // Each call returns a fresh copy, so a test can cut off one service in its own settings without
  // affecting later calls. The cache folder and the embedded installer are set over the host's
  // values.
  MetaSettings settings() const {
    auto s = host_->Settings();
    s.appFolder = cache.AppFolder();
    s.fabricInstallerJar = fabric_installer::EmbeddedInstallerJar();
    return s;
  }

  Result<std::shared_ptr<const MinecraftVersion>> resolve(loader::LoaderKind kind,
                                                          const std::string& v,
                                                          const MetaSettings& s) {
    return ResolveMcVersion(Context::Background(), kind, v, s);
  }

  test::ScopedCacheDir cache;
};

// A digest the loader profiles below give their libraries, as the Fabric
// host does today.
const std::string kGiven = "715ccf3330885e75b205124f09f8712542cbe7e0";

// Matches full coordinates, version included, and returns a copy of the first hit. Callers assert
// on the result before using it.
std::optional<JSONVanillaLibrary> findLibrary(const MinecraftVersion& mc, const std::string& name) {
  for (const auto& lib : mc.ListLibraries())
    if (lib.Name == name) return lib;
  return std::nullopt;
}

// The steps build on one another: the first Fabric resolve installs the files that the later ones
// remove, damage or read again, so their order must be kept.
TEST_F(FabricTest, DemoWorldEndToEnd) {
  ASSERT_FALSE(fabric_installer::EmbeddedInstallerJar().empty());
  const auto root = cache.GameRoot();

  // The plain version is resolved first to serve as the yardstick: the Fabric version is compared
  // with it further down.
  auto vanillaVersion = resolve(loader::LoaderKind::Vanilla, "1.20.1", settings());
  ASSERT_TRUE(vanillaVersion) << vanillaVersion.error().Message();
  EXPECT_EQ((*vanillaVersion)->ListAssets().Objects.size(), host_->AssetObjects());
  EXPECT_GE(host_->AssetObjects(), 300u);

  // Capturing starts after the vanilla resolve, so the log searched below belongs to the Fabric
  // part.
  orvane::test::LogCapture log;
  const std::string id = "fabric-loader-0.15.11-1.20.1";
  auto v = resolve(loader::LoaderKind::Fabric, id, settings());
  ASSERT_TRUE(v) << v.error().Message() << "\n" << log.All();
  const auto& mc = **v;

  EXPECT_EQ(ReadFile(root + "/fabric-installer.jar"), fabric_installer::EmbeddedInstallerJar());
  EXPECT_TRUE(fs::exists(root + "/versions/" + id + "/" + id + ".json"));
  // For Fabric this is the loader's jar. The game's own jar, 1.20.1.jar, is reported by ListJARs()
  // instead.
  EXPECT_EQ(mc.ClientJAR(),
            root + "/libraries/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar");
  EXPECT_TRUE(fs::is_regular_file(mc.ClientJAR())) << "the installer fetched the loader";
  EXPECT_TRUE(fs::is_regular_file(cache.App() / "jre/jdk-17.0.3+7-jre/bin/java"));
  EXPECT_TRUE(log.Contains("ARGS: [-Dorvane.fabric.meta=" + host_->FabricBase() + " -jar " + root +
                           "/fabric-installer.jar client -dir " + root +
                           " -mcversion 1.20.1 -loader 0.15.11]"))
      << log.All();

  const auto& base = **vanillaVersion;
  EXPECT_EQ(mc.MainClass(), "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // The four libraries of the loader's profile are added to the base's list and replace none of
  // it.
  EXPECT_EQ(mc.ListLibraries().size(), base.ListLibraries().size() + 4);
  Strings jvm = base.ArgumentsJVM();
  // The spaces around the class name are part of the value, so the argument has to pass through as
  // one piece, neither trimmed nor split.
  jvm.push_back("-DFabricMcEmu= net.minecraft.client.main.Main ");
  EXPECT_EQ(mc.ArgumentsJVM(), jvm);
  EXPECT_EQ(mc.ArgumentsGame({}), base.ArgumentsGame({}));
  EXPECT_EQ(std::filesystem::path(mc.NativesDir()),
            std::filesystem::path(root + "/versions/1.20.1/natives"));
  ASSERT_EQ(mc.ListJARs().size(), 1u);
  EXPECT_EQ(std::filesystem::path(mc.ListJARs()[0]->FilePath()),
            std::filesystem::path("versions/1.20.1/1.20.1.jar"));
  EXPECT_EQ(mc.VersionName(), "brindmoor");
  EXPECT_EQ(mc.AssetIndex(), "5");
  for (const auto& lib : mc.ListLibraries()) {
    const auto& path = lib.Downloads.Artifact.Path;
    // Only the libraries the installer brings are looked for; the others need not be on disk, as
    // SmartDownload has not run yet.
    if (lib.Name.starts_with("net.fabricmc") || lib.Name.starts_with("org.ow2"))
      EXPECT_TRUE(fs::is_regular_file(root + "/libraries/" + path)) << path;
  }

  // An unknown loader version: the installer exits with a failure.
  auto failed = resolve(loader::LoaderKind::Fabric, "fabric-loader-0.99.0-1.20.1", settings());
  ASSERT_FALSE(failed);
  // The id is well formed, so it passes parsing and the failure comes from the installer process,
  // whose exit status ends up in the message.
  EXPECT_EQ(failed.error().Message(), "can't get meta: fabric installer failed: exit status 1");

  // The same id again, with no way to get a runtime: the profile on disk is
  // read and Java is never needed.
  fs::remove_all(cache.App() / "jre");
  auto offline = settings();
  // Only the host that runtimes come from is cut off; the metadata and Fabric hosts still answer.
  offline.runtime.staticHostBase = "http://127.0.0.1:1";
  auto again = resolve(loader::LoaderKind::Fabric, id, offline);
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_FALSE(fs::exists(cache.App() / "jre"));

  // The loader jar carries its digest: it is fetched and checked like a
  // vanilla library, and its absence does not run the installer.
  const auto loader = findLibrary(mc, "net.fabricmc:fabric-loader:0.15.11");
  ASSERT_TRUE(loader);
  EXPECT_EQ(
      loader->Downloads.Artifact.URL,
      host_->FabricBase() + "/maven/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar");
  EXPECT_NE(loader->Downloads.Artifact.FileSha1(), net::Sha1Digest{});
  EXPECT_GT(loader->Downloads.Artifact.Size, 0);
  fs::remove(mc.ClientJAR());
  // With no Java to be had, running the installer would fail, so success shows that the missing
  // jar did not trigger it. The local variable `loader` does not get in the way: a name before
  // "::" is looked up among namespaces and types only.
  ASSERT_TRUE(resolve(loader::LoaderKind::Fabric, id, offline));

  // A loader library the profile names without a digest gets the one its
  // repository publishes beside it, so it is fetched and verified like any.
  const auto asm9 = findLibrary(mc, "org.ow2.asm:asm:9.6");
  ASSERT_TRUE(asm9);
  const std::string asmServed = "/maven/org/ow2/asm/asm/9.6/asm-9.6.jar";
  EXPECT_EQ(asm9->Downloads.Artifact.URL, host_->FabricBase() + asmServed);
  // The expected digest is computed from the body the host serves, so it holds whatever that jar
  // contains.
  EXPECT_EQ(asm9->Downloads.Artifact.Sha1.Text(),
            devworld::Sha1Hex(host_->FabricFiles().at(asmServed).body));
  const auto asmPath = root + "/libraries/" + asm9->Downloads.Artifact.Path;
  // The file is present but wrong, so only comparing its digest can show that it has to be fetched
  // again.
  WriteFile(asmPath, "cut");
  game::GameSettings game;
  game.meta = settings();
  auto launcher = game::Launcher::Create(Context::Background(), nullptr, *v, std::nullopt,
                                         (cache.Path() / "instances/pack").string(), game);
  ASSERT_TRUE(launcher) << launcher.error().Message();
  Channel<net::Progress> progress(4096);  // room for a report of every file
  auto fetched = (*launcher)->SmartDownload(4, progress);
  ASSERT_TRUE(fetched) << fetched.error().Message();
  EXPECT_EQ(ReadFile(asmPath), host_->FabricFiles().at(asmServed).body);
}

// Without a digest in the profile and none published beside the artifact, a
// library can be neither verified nor fetched: the version is refused,
// naming it.
TEST_F(FabricTest, ALibraryWithoutADigestAnywhereIsRefused) {
  const std::string id = "fabric-loader-0.1.0-1.20.1";
  const auto root = cache.GameRoot();
  // With the profile in place, resolving gets as far as the digest lookup. The coordinates become
  // org/example/unpublished/1.0/unpublished-1.0.jar under the given address, and ".sha1" is added
  // for the digest.
  WriteFile(root + "/versions/" + id + "/" + id + ".json",
            R"({"id": "fabric-loader-0.1.0-1.20.1", "inheritsFrom": "1.20.1", "mainClass": "m",
                "libraries": [{"name": "org.example:unpublished:1.0", "url": ")" +
                host_->FabricBase() + R"(/maven/"}]})");
  auto refused = resolve(loader::LoaderKind::Fabric, id, settings());
  ASSERT_FALSE(refused);
  // The message carries the number of attempts, so a change to the retry count changes this text
  // too.
  EXPECT_EQ(refused.error().Message(),
            "can't get meta: unable to verify library org.example:unpublished:1.0: unable to get " +
                host_->FabricBase() +
                "/maven/org/example/unpublished/1.0/unpublished-1.0.jar.sha1: 2 attempts failed: "
                "response code is 404");
}

TEST_F(FabricTest, MergesAProfileAlreadyOnDisk) {
  // A loader profile with plain and rule-gated JVM arguments, and a library
  // the vanilla profile has too.
  const std::string id = "fabric-loader-0.1.0-1.20.1";
  const auto root = cache.GameRoot();
  fs::create_directories(root + "/versions/" + id);
  // The raw string is closed and reopened around kGiven to insert the digest. The gated JVM
  // argument stands before the plain one on purpose of the order check below.
  WriteFile(root + "/versions/" + id + "/" + id + ".json", R"({
    "id": "fabric-loader-0.1.0-1.20.1", "inheritsFrom": "1.20.1", "mainClass": "demo.Main",
    "arguments": {"game": ["--fabric", {"rules": [{"action": "allow"}], "value": "--never"}],
                  "jvm": [{"rules": [{"action": "allow", "os": {}}], "value": "-Dgated=1"}, "-Dplain=1"]},
    "libraries": [{"name": "com.mojang:logging:1.1.1", "sha1": ")" +
                                                               kGiven + R"("},
                  {"name": "net.fabricmc:fabric-loader:0.1.0", "sha1": ")" +
                                                               kGiven + R"("}]})");
  // Its libraries are in place, so the installer has nothing to do.
  WriteFile(root + "/libraries/com/mojang/logging/1.1.1/logging-1.1.1.jar", "jar");
  WriteFile(root + "/libraries/net/fabricmc/fabric-loader/0.1.0/fabric-loader-0.1.0.jar", "jar");
  auto s = settings();
  s.runtime.staticHostBase = "http://127.0.0.1:1";  // Java must not be needed
  auto v = resolve(loader::LoaderKind::Fabric, id, s);
  ASSERT_TRUE(v) << v.error().Message();
  auto jvm = (*v)->ArgumentsJVM();
  // Guards the next line, where `jvm.end() - 2` is valid only with two elements or more.
  ASSERT_GE(jvm.size(), 2u);
  // Plain arguments come before rule-gated ones, although the profile lists them the other way
  // round, and both follow the base's.
  EXPECT_EQ((Strings{jvm.end() - 2, jvm.end()}), (Strings{"-Dplain=1", "-Dgated=1"}));
  // The gated "--never" does not follow "--fabric", even though its rule says allow: gated game
  // arguments are not simply appended like the JVM ones.
  EXPECT_EQ((*v)->ArgumentsGame({}).back(), "--fabric");
  auto libs = (*v)->ListLibraries();
  // One entry is the base's and one the loader's: here a library named by both is kept twice,
  // unlike in the Forge merge, where the loader's replaces the base's.
  EXPECT_EQ(std::count_if(libs.begin(), libs.end(),
                          [](const auto& l) { return l.Name == "com.mojang:logging:1.1.1"; }),
            2);
  // The loader's libraries come last, in the profile's order. This one names no repository, so its
  // address is built on the Fabric host.
  EXPECT_EQ(
      libs.back().Downloads.Artifact.URL,
      host_->FabricBase() + "/maven/net/fabricmc/fabric-loader/0.1.0/fabric-loader-0.1.0.jar");
  EXPECT_EQ((*v)->MainClass(), "demo.Main");
}

// On a base in the older form the loader's arguments follow the base's.
TEST_F(FabricTest, FollowsABaseInTheOlderForm) {
  const std::string id = "fabric-loader-0.1.0-1.12.2";
  const auto root = cache.GameRoot();
  WriteFile(root + "/versions/" + id + "/" + id + ".json", R"({
    "id": "fabric-loader-0.1.0-1.12.2", "inheritsFrom": "1.12.2", "mainClass": "demo.Main",
    "arguments": {"game": ["--fabric"], "jvm": ["-Dfabric=1"]},
    "libraries": [{"name": "net.fabricmc:fabric-loader:0.1.0", "sha1": ")" +
                                                               kGiven + R"("}]})");
  WriteFile(root + "/libraries/net/fabricmc/fabric-loader/0.1.0/fabric-loader-0.1.0.jar", "jar");
  auto s = settings();
  s.runtime.staticHostBase = "http://127.0.0.1:1";  // Java must not be needed
  auto v = resolve(loader::LoaderKind::Fabric, id, s);
  ASSERT_TRUE(v) << v.error().Message();
  // A base in this form lists no JVM arguments of its own, so the expected list starts from the
  // built-in set and ends with the loader's one.
  auto jvm = LegacyJvmArguments();
  jvm.push_back("-Dfabric=1");
  EXPECT_EQ((*v)->ArgumentsJVM(), jvm);
  auto game = (*v)->ArgumentsGame({});
  // Eighteen of these come from the base's single argument string, split into words, and the
  // nineteenth is the loader's "--fabric".
  ASSERT_EQ(game.size(), 19u);
  EXPECT_EQ(game.front(), "--username");
  EXPECT_EQ(game.back(), "--fabric");
  EXPECT_FALSE((*v)->UsesGameFeature("is_quick_play_multiplayer"));
}

TEST_F(FabricTest, Refusals) {
  const auto root = cache.GameRoot();
  auto twoNumbers = resolve(loader::LoaderKind::Fabric, "fabric-loader-0.15.11-1.20", settings());
  ASSERT_FALSE(twoNumbers);
  EXPECT_EQ(twoNumbers.error().Message(), "can't get meta: invalid launcher id: unexpected EOF");
  // The id is checked before anything is written, so a malformed one leaves no installer behind.
  EXPECT_FALSE(fs::exists(root + "/fabric-installer.jar"));

  // The id is used as a folder and file name under versions/, and this tail would lead out of that
  // folder, so it must be refused before a path is made from it.
  auto climbing =
      resolve(loader::LoaderKind::Fabric, "fabric-loader-0.15.11-1.20.1/../../x", settings());
  ASSERT_FALSE(climbing);
  EXPECT_TRUE(climbing.error().Message().starts_with("can't get meta: invalid launcher id: "))
      << climbing.error().Message();

  // A valid id with no cached runtime and no host to get one from, so the failure comes from the
  // runtime step. The message names the runtime as well as the cause.
  auto s = settings();
  s.runtime.staticHostBase = "http://127.0.0.1:1";
  auto noRuntime = resolve(loader::LoaderKind::Fabric, "fabric-loader-0.15.11-1.20.1", s);
  ASSERT_FALSE(noRuntime);
  EXPECT_TRUE(noRuntime.error().Message().starts_with(
      "can't get meta: unable to extact jre: the Java runtime jdk-17.0.3+7-jre cannot be used: "
      "unable to get jre archive: "))
      << noRuntime.error().Message();

  // A jar left by the previous step would make create_directory throw, so it is removed first;
  // fs::remove merely returns false if there is none.
  fs::remove(root + "/fabric-installer.jar");
  fs::create_directory(root + "/fabric-installer.jar");
  // The working settings are used again, so the runtime cannot be the reason for this failure: the
  // folder in the jar's place is.
  auto folder = resolve(loader::LoaderKind::Fabric, "fabric-loader-0.15.11-1.20.1", settings());
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().Message().starts_with(
      "can't get meta: extraction failed: unable to crate fabric installer: "))
      << folder.error().Message();
}

}  // namespace
}  // namespace orvane::meta
