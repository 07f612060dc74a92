/*
 * Builds launchers over a scratch folder and checks what they leave on disk, in the log and in the
 * returned error. Jars, assets and the logging configuration come from a local file server, the
 * manifest's files from a fake sync client, so each source can be counted or broken on its own. A
 * test first fills the shared version and manifest, then calls build, and then SmartDownload,
 * cleanFiles or arguments on the result. Launchers built later in a test meet the folders as the
 * earlier ones left them.
 */
#include "game/launcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "game/prepare.hpp"
#include "game_fixture.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using namespace test;
using orvane::test::LogCapture;

pb::FileMeta fileEntry(const std::string& uri, const std::string& content) {
  pb::FileMeta f;
  f.mutable_file()->set_modpack("pack");
  f.mutable_file()->set_uri(uri);
  const auto digest = digestOf(content);
  f.mutable_file()->set_sha1(std::string(digest.begin(), digest.end()));
  f.mutable_file()->set_size(static_cast<std::uint32_t>(content.size()));
  return f;
}

// Takes what is queued now and stops at the first empty answer, without waiting. The tests
// therefore call it after SmartDownload has returned; earlier it could miss records still to come.
std::vector<net::Progress> drain(Channel<net::Progress>& q) {
  std::vector<net::Progress> out;
  while (auto p = q.TryRecv()) out.push_back(*p);
  return out;
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    version->root = (dir / "root").string();
    // The lookup happens at call time through this, so files offered after SetUp are found. A
    // known uri is answered with a stream of one chunk holding the whole content, an unknown one
    // with an error.
    client->download =
        [this](const pb::FileID& f) -> Result<std::unique_ptr<sync::TSync_DownloadFileClient>> {
      auto it = syncFiles.find(f.uri());
      if (it == syncFiles.end()) return Fail("no such file {}", f.uri());
      return std::unique_ptr<sync::TSync_DownloadFileClient>(
          std::make_unique<orvane::test::FakeStream>(std::vector<std::string>{it->second}));
    };
  }

  // A Fabric-like modpack with its files offered by the sync client.
  void offer(const std::string& uri, const std::string& content) {
    // The bytes and the manifest entry go in together, so the digest fits what the client sends.
    // Offering a uri again with other content would replace the bytes but add a second entry,
    // leaving the first with an outdated digest.
    syncFiles[uri] = content;
    *manifest.add_files() = fileEntry(uri, content);
  }

  Result<std::unique_ptr<Launcher>> build(bool withManifest = true) {
    // The optional holds a copy of the manifest, so offers made later do not reach a launcher
    // already built. Without a manifest the launcher gets nullopt, which is the vanilla case.
    return Launcher::Create(ctx, client, version,
                            withManifest ? std::optional(manifest) : std::nullopt, gameDir.string(),
                            settings);
  }

  TempDir dir;
  meta::test::FileServer server;
  std::shared_ptr<FakeVersion> version = std::make_shared<FakeVersion>();
  std::shared_ptr<orvane::test::FakeSync> client = std::make_shared<orvane::test::FakeSync>();
  std::map<std::string, std::string> syncFiles;
  pb::Manifest manifest;
  Context ctx = Context::Background();
  fs::path gameDir = dir / "instances" / "pack";
  GameSettings settings = settingsFor(platform::PlatformTraits::Linux());
};

// Runs three launchers over the same folders: one on an unprepared root, one with everything in
// place, and one with the unpacked natives deleted. The second and third must not fetch anything.
TEST_F(LauncherTest, BringsEveryFileInPlaceOnceAndCleansTheModsFolder) {
  auto& v = *version;
  v.jars.push_back(clientJar(server, "client jar bytes"));
  v.libraries.push_back(library(server, "com/example/plain/1.0/plain-1.0.jar", "plain"));
  // Named twice, as 1.16.5 names its LWJGL jars: fetched by one worker, once.
  v.libraries.push_back(v.libraries.back());
  auto withNatives = library(server, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl");
  addNatives(server, withNatives, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives.jar",
             zipOf(dir.Path(), "linux/x64/liblwjgl.so", "native code"));
  v.libraries.push_back(withNatives);
  auto windowsOnly = library(server, "com/example/win/1.0/win-1.0.jar", "win");
  // The single rule allows Windows, and the fixture's settings are for Linux, so nothing lets this
  // library through and it must count neither in the total nor in the records.
  windowsOnly.Rules = std::vector<meta::Rule>{{"allow", {"windows"}}};
  v.libraries.push_back(windowsOnly);
  addAsset(server, v, "minecraft/sounds/a.ogg", "sound a");
  addAsset(server, v, "minecraft/lang/b.json", "{}");
  offer("mods/a._CLIENT_.jar", "mod a");
  offer("config/opts._CLIENT_.txt", "opts");

  WriteFile(gameDir / "mods/b.jar", "stray");
  fs::create_directories(gameDir / "mods/empty");
  WriteFile(gameDir / "config/local.txt", "player's own");

  LogCapture log;
  auto launcher = build();
  ASSERT_TRUE(launcher) << launcher.error().Message();
  EXPECT_EQ((*launcher)->RAM, 4092);
  Channel<net::Progress> progress(256);
  auto done = (*launcher)->SmartDownload(4, progress);
  ASSERT_TRUE(done) << done.error().Message() << log.All();

  // The bytes of eight files: 16 for the client jar, 5 each for plain and lwjgl, the natives
  // archive as found on disk, 7 and 2 for the assets, then 5 and 4 for the manifest's files. The
  // library named twice is counted once.
  const std::int64_t total =
      16 + 5 + 5 +
      static_cast<std::int64_t>(
          ReadFile(version->root + "/libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives.jar")
              .size()) +
      7 + 2 + 5 + 4;
  auto records = drain(progress);
  ASSERT_EQ(records.size(), 8u) << "one record per file; the Windows-only library is not fetched";
  EXPECT_EQ(records.back(), (net::Progress{total, total}));
  EXPECT_FALSE(fs::exists(version->root + "/libraries/com/example/win/1.0/win-1.0.jar"));

  EXPECT_EQ(ReadFile(version->root + "/versions/1.0/1.0.jar"), "client jar bytes");
  EXPECT_EQ(ReadFile(version->root + "/libraries/com/example/plain/1.0/plain-1.0.jar"), "plain");
  EXPECT_EQ(server.Hits("/libraries/com/example/plain/1.0/plain-1.0.jar"), 1);
  EXPECT_EQ(ReadFile(version->NativesDir() + "/liblwjgl.so"), "native code");
  EXPECT_TRUE(log.Contains("[AM] Extracted: " + version->root +
                           "/libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives.jar"));
  EXPECT_EQ(ReadFile(gameDir / "mods/a.jar"), "mod a") << "stored without the marker";
  EXPECT_EQ(ReadFile(gameDir / "config/opts.txt"), "opts");
  EXPECT_FALSE(fs::exists(gameDir / "mods/b.jar"));
  EXPECT_FALSE(fs::exists(gameDir / "mods/empty"));
  EXPECT_TRUE(log.Contains("removed file: mods/b.jar"));
  EXPECT_EQ(ReadFile(gameDir / "config/local.txt"), "player's own") << "only mods is cleaned";

  // Everything is in place: nothing is fetched, nothing reported.
  const int hits = server.TotalHits();
  // Both counters are needed: the server sees jars and assets, the client sees the manifest's
  // files, and neither notices the other's traffic.
  const int syncCalls = client->download.Calls();
  auto again = build();
  ASSERT_TRUE(again);
  Channel<net::Progress> quiet(256);
  ASSERT_TRUE((*again)->SmartDownload(4, quiet));
  EXPECT_TRUE(drain(quiet).empty());
  EXPECT_EQ(server.TotalHits(), hits);
  EXPECT_EQ(client->download.Calls(), syncCalls);

  // The natives folder went missing while the archive stayed valid: unpacked again.
  fs::remove_all(version->NativesDir());
  auto repaired = build();
  ASSERT_TRUE(repaired);
  Channel<net::Progress> none(256);
  ASSERT_TRUE((*repaired)->SmartDownload(4, none));
  EXPECT_EQ(ReadFile(version->NativesDir() + "/liblwjgl.so"), "native code");
  EXPECT_EQ(server.TotalHits(), hits);
}

// The logging configuration is fetched and verified like any file, and the
// JVM line names it; without a digest it can be neither, so it is left out.
TEST_F(LauncherTest, LoggingConfigurationIsFetchedVerifiedAndNamed) {
  const std::string config = "<Configuration><Loggers/></Configuration>\n";
  server.Put("/logging/client-1.12.xml", config);
  auto& logging = version->logging;
  logging.Argument = "-Dlog4j.configurationFile=${path}";
  logging.Type = "log4j2-xml";
  logging.File.ID = "client-1.12.xml";
  logging.File.Sha1 = meta::HashSha1(devworld::Sha1Hex(config));
  logging.File.Size = static_cast<std::int64_t>(config.size());
  logging.File.URL = server.Base() + "/logging/client-1.12.xml";
  const std::string path = version->root + "/assets/log_configs/client-1.12.xml";

  // The pass with an empty text writes nothing beforehand; the other overwrites the file with
  // wrong bytes, which shows that a file is judged by its content and not by being there.
  for (const char* before : {"", "a damaged configuration"}) {
    if (*before != '\0') WriteFile(path, before);
    auto launcher = build(false);
    ASSERT_TRUE(launcher) << launcher.error().Message();
    Channel<net::Progress> progress(256);
    ASSERT_TRUE((*launcher)->SmartDownload(4, progress));
    EXPECT_EQ(ReadFile(path), config);
    const auto args = (*launcher)->arguments(Player{}, gameDir.string());
    const auto main = std::find(args.begin(), args.end(), version->MainClass());
    // The search stops at the main class, and a hit must sit directly before it. If the argument
    // is absent, find returns main itself, which is not main - 1, so that fails too. Comparing
    // with the full path also shows that ${path} was replaced.
    EXPECT_EQ(std::find(args.begin(), main, "-Dlog4j.configurationFile=" + path), main - 1);
  }

  logging.File.Sha1 = meta::HashSha1("");
  auto unverified = build(false);
  ASSERT_TRUE(unverified);
  // The good file from the loop is still on disk, so its presence alone must not bring the
  // argument back.
  for (const auto& argument : (*unverified)->arguments(Player{}, gameDir.string()))
    EXPECT_FALSE(argument.starts_with("-Dlog4j.configurationFile")) << argument;
}

TEST_F(LauncherTest, CleanFilesKeepsWhatTheManifestNamesInModsOnly) {
  offer("mods/a._CLIENT_.jar", "a");
  offer("mods/lib/dep.jar", "dep");
  offer("options.txt", "o");
  WriteFile(gameDir / "mods/a.jar", "a");
  WriteFile(gameDir / "mods/b.jar", "b");
  WriteFile(gameDir / "mods/lib/dep.jar", "dep");
  // x.jar is removed but its folder is not: removal of old is tried while x.jar is still inside,
  // and a folder with contents cannot be removed that way. In the first test mods/empty goes
  // because it holds nothing.
  WriteFile(gameDir / "mods/old/x.jar", "x");
  WriteFile(gameDir / "config/unlisted.json", "{}");
  WriteFile(gameDir / "saves/world/level.dat", "w");

  LogCapture log;
  auto launcher = build();
  ASSERT_TRUE(launcher);
  (*launcher)->cleanFiles();

  EXPECT_TRUE(fs::exists(gameDir / "mods/a.jar"));
  EXPECT_FALSE(fs::exists(gameDir / "mods/b.jar"));
  EXPECT_TRUE(fs::exists(gameDir / "mods/lib/dep.jar"));
  EXPECT_FALSE(fs::exists(gameDir / "mods/old/x.jar"));
  EXPECT_TRUE(fs::exists(gameDir / "config/unlisted.json"));
  EXPECT_TRUE(fs::exists(gameDir / "saves/world/level.dat"));
  EXPECT_TRUE(log.Contains("info: removed file: mods/b.jar")) << log.All();
  EXPECT_TRUE(log.Contains("info: removed file: mods/old/x.jar")) << log.All();
  EXPECT_TRUE(
      log.Contains("error: failed to remove file: " + (gameDir / "mods/old").string() + "; "))
      << "a folder is met before its contents" << log.All();

  // Without a manifest (a vanilla modpack) nothing is touched.
  WriteFile(gameDir / "mods/b.jar", "b");
  auto vanilla = build(false);
  ASSERT_TRUE(vanilla);
  (*vanilla)->cleanFiles();
  EXPECT_TRUE(fs::exists(gameDir / "mods/b.jar"));

  // A missing mods folder is no error.
  fs::remove_all(gameDir);
  // A fresh capture, because log already holds the error about mods/old. The launcher with the
  // manifest is used again, so it is the missing folder that is tested and not a missing manifest.
  LogCapture quiet;
  (*launcher)->cleanFiles();
  EXPECT_FALSE(quiet.Contains("error:")) << quiet.All();
}

TEST_F(LauncherTest, CleanFilesNeverReachesThroughALinkOutOfTheModsFolder) {
  offer("mods/a.jar", "a");
  const fs::path outside = dir / "players-own";
  WriteFile(outside / "keep.jar", "precious");
  WriteFile(outside / "sub/deep.jar", "precious too");
  WriteFile(gameDir / "mods/a.jar", "a");
  fs::create_directories(gameDir / "mods");
  fs::create_directory_symlink(outside, gameDir / "mods/linked-folder");
  fs::create_symlink(outside / "keep.jar", gameDir / "mods/linked.jar");

  auto launcher = build();
  ASSERT_TRUE(launcher);
  LogCapture log;
  (*launcher)->cleanFiles();
  // The stray links go, what they point to stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(gameDir / "mods/linked-folder")));
  // symlink_status looks at the link itself. Plain fs::exists follows it, and would also report
  // false for a link left behind with its target deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(gameDir / "mods/linked.jar")));
  EXPECT_TRUE(fs::exists(gameDir / "mods/a.jar"));
  EXPECT_EQ(ReadFile(outside / "keep.jar"), "precious");
  EXPECT_EQ(ReadFile(outside / "sub/deep.jar"), "precious too");

  // A mods folder that is itself a link is not cleaned at all.
  fs::remove_all(gameDir / "mods");
  // remove_all does not follow links, so the folder outside survives the step above. Now mods
  // resolves to that folder, where keep.jar and sub/deep.jar would count as strays.
  fs::create_directory_symlink(outside, gameDir / "mods");
  (*launcher)->cleanFiles();
  EXPECT_EQ(ReadFile(outside / "keep.jar"), "precious");
  EXPECT_EQ(ReadFile(outside / "sub/deep.jar"), "precious too");
  EXPECT_TRUE(log.Contains("error: failed to clean files: " + (gameDir / "mods").string()))
      << log.All();
}

TEST_F(LauncherTest, RefusesEntriesThatCannotBePrepared) {
  pb::FileMeta shortDigest = fileEntry("mods/short.jar", "s");
  // Ten characters where a SHA-1 digest has twenty bytes; uri and size stay valid, so the digest
  // is the only reason to refuse.
  shortDigest.mutable_file()->set_sha1("0123456789");
  const std::pair<pb::FileMeta, std::string> cases[] = {
      {fileEntry("../escape.jar", "e"), "preparing '../escape.jar' failed: "},
      {fileEntry("/etc/escape.jar", "e"), "preparing '/etc/escape.jar' failed: "},
      {shortDigest, "preparing 'mods/short.jar' failed: "},
  };
  for (const auto& [entry, prefix] : cases) {
    manifest.Clear();
    *manifest.add_files() = entry;
    auto launcher = build();
    ASSERT_FALSE(launcher) << prefix;
    EXPECT_TRUE(launcher.error().Message().starts_with(prefix)) << launcher.error().Message();
  }
  // Joined to instances/pack, ../escape.jar would land in instances, beside the pack's folder.
  EXPECT_FALSE(fs::exists(dir / "instances/escape.jar"));
}

TEST_F(LauncherTest, ReportsFilesNotFetchedAndNativesNotUnpacked) {
  auto& v = *version;
  v.libraries.push_back(library(server, "com/example/ok/1.0/ok-1.0.jar", "ok"));
  auto broken = library(server, "com/example/n/1.0/n-1.0.jar", "n");
  // The archive arrives as offered but is no zip, so the failure falls in the unpacking and not in
  // the download.
  addNatives(server, broken, "com/example/n/1.0/n-1.0-natives.jar", "not a zip archive");
  v.libraries.push_back(broken);
  const std::string archive = v.root + "/libraries/com/example/n/1.0/n-1.0-natives.jar";

  LogCapture log;
  auto launcher = build(false);
  ASSERT_TRUE(launcher);
  Channel<net::Progress> progress(256);
  auto unpacked = (*launcher)->SmartDownload(2, progress);
  ASSERT_FALSE(unpacked);
  ASSERT_TRUE(unpacked.error().Is<NativesFailures>());
  EXPECT_TRUE(log.Contains("[AM] Decompressing Failed: " + archive + "; unable to open zip file: "))
      << log.All();
  EXPECT_FALSE(fs::exists(archive)) << "removed, so the next preparation fetches it again";
  EXPECT_EQ(DescribeFailure(unpacked.error(), v.root, gameDir.string()),
            "unable to unpack native libraries from libraries/com/example/n/1.0/n-1.0-natives.jar");

  // A library the host does not have.
  v.libraries = {library(server, "com/example/gone/1.0/gone-1.0.jar", "gone", false),
                 library(server, "com/example/ok/1.0/ok-1.0.jar", "ok")};
  auto missing = build(false);
  ASSERT_TRUE(missing);
  Channel<net::Progress> more(256);
  auto fetched = (*missing)->SmartDownload(2, more);
  ASSERT_FALSE(fetched);
  const auto* failures = fetched.error().Find<net::DownloadFailures>();
  ASSERT_NE(failures, nullptr);
  // Exactly one failure: the ok library listed next to the missing one must not be reported with
  // it.
  ASSERT_EQ(failures->Files.size(), 1u);
  EXPECT_EQ(DescribeFailure(fetched.error(), v.root, gameDir.string()),
            "unable to download libraries/com/example/gone/1.0/gone-1.0.jar");
  EXPECT_FALSE(fs::exists(v.root + "/libraries/com/example/gone/1.0/gone-1.0.jar"));
}

}  // namespace
}  // namespace orvane::game
