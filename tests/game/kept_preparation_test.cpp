#include "game/kept_preparation.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/meta/game_root.hpp"
#include "game_fixture.hpp"
#include "platform/file_stamp.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using namespace test;
using orvane::test::LogCapture;

class KeptPreparationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    version->root = cache.GameRoot();
    version->profiles = {"versions/1.0/1.0.json"};
    WriteFile(version->root + "/versions/1.0/1.0.json", R"({"id": "1.0"})");
    version->jars.push_back(clientJar(server, "client jar bytes"));
    version->libraries.push_back(library(server, "com/example/plain/1.0/plain-1.0.jar", "plain"));
    addAsset(server, *version, "minecraft/lang/b.json", "{}");
    const std::string mod = "mod a";
    pb::FileMeta entry;
    entry.mutable_file()->set_modpack("pack");
    entry.mutable_file()->set_uri("mods/a._CLIENT_.jar");
    const auto digest = digestOf(mod);
    entry.mutable_file()->set_sha1(std::string(digest.begin(), digest.end()));
    entry.mutable_file()->set_size(static_cast<std::uint32_t>(mod.size()));
    *manifest.add_files() = entry;
    client->download =
        [mod](const pb::FileID&) -> Result<std::unique_ptr<sync::TSync_DownloadFileClient>> {
      return std::unique_ptr<sync::TSync_DownloadFileClient>(
          std::make_unique<orvane::test::FakeStream>(std::vector<std::string>{mod}));
    };
    modpack.Id = "pack";
    modpack.Kind = loader::LoaderKind::Fabric;
    modpack.Versions = {"1.20.1", "0.3.2", "0.15.11"};
    modpack.Server = ServerAddress{"play.example.org", 25565};
  }

  // Prepares the modpack completely and keeps the preparation.
  void prepareAndKeep() {
    auto launcher = Launcher::Create(ctx, client, version, manifest, gameDir.string(), settings);
    ASSERT_TRUE(launcher) << launcher.error().Message();
    // Nothing reads the progress while files arrive; 256 places are far more than these few files
    // need.
    Channel<net::Progress> progress(256);
    ASSERT_TRUE((*launcher)->SmartDownload(4, progress));
    ASSERT_TRUE(KeepPreparation(**launcher, modpack));
  }

  meta::test::ScopedCacheDir cache;
  TempDir dir;
  meta::test::FileServer server;
  std::shared_ptr<FakeVersion> version = std::make_shared<FakeVersion>();
  std::shared_ptr<orvane::test::FakeSync> client = std::make_shared<orvane::test::FakeSync>();
  pb::Manifest manifest;
  ModpackInfo modpack;
  Context ctx = Context::Background();
  fs::path gameDir = dir / "instances" / "pack";
  GameSettings settings = settingsFor(platform::PlatformTraits::Linux());
};

TEST_F(KeptPreparationTest, KeepsEveryCheckedFileAndTheProfilesToStartFrom) {
  EXPECT_FALSE(ReadKeptPreparation(gameDir)) << "nothing kept yet";
  prepareAndKeep();

  const auto kept = ReadKeptPreparation(gameDir);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Kind, loader::LoaderKind::Fabric);
  EXPECT_EQ(kept->Version, modpack.LauncherID());
  EXPECT_EQ(kept->Server, modpack.Server);
  EXPECT_EQ(kept->RuntimeComponent, "") << "the community archive provides Java 17";
  std::map<std::string, CheckedFile> files;
  for (const auto& file : kept->Files) files[file.path] = file;
  const std::string profile = R"({"id": "1.0"})";
  EXPECT_EQ(files["versions/1.0/1.0.json"],
            (CheckedFile{FileBase::GameRoot, "versions/1.0/1.0.json", digestOf(profile),
                         static_cast<std::int64_t>(profile.size())}))
      << "a profile is kept with the digest it has on disk";
  EXPECT_EQ(files["mods/a.jar"],
            (CheckedFile{FileBase::GameFolder, "mods/a.jar", digestOf("mod a"), 5}));
  EXPECT_EQ(files["libraries/com/example/plain/1.0/plain-1.0.jar"].sha1, digestOf("plain"));
  EXPECT_EQ(kept->Files.size(), 5u) << "client jar, library, asset, mod and profile";

  // Checked without the network: each missing or changed file counts once.
  const int hits = server.TotalHits();
  EXPECT_EQ(CountUnmatchedFiles(*kept, gameDir, settings), 0u);
  WriteFile(gameDir / "mods/a.jar", "mod b");  // same size, other bytes
  EXPECT_EQ(CountUnmatchedFiles(*kept, gameDir, settings), 1u);
  fs::remove(version->root + "/libraries/com/example/plain/1.0/plain-1.0.jar");
  EXPECT_EQ(CountUnmatchedFiles(*kept, gameDir, settings), 2u);
  WriteFile(version->root + "/versions/1.0/1.0.json", R"({"id": "1.1"})");
  EXPECT_EQ(CountUnmatchedFiles(*kept, gameDir, settings), 3u);
  EXPECT_EQ(server.TotalHits(), hits);

  auto launcher = KeptLauncher(ctx, *kept, gameDir, settings);
  ASSERT_FALSE(launcher);
  ASSERT_NE(launcher.error().Find<UnmatchedFiles>(), nullptr);
  EXPECT_EQ(launcher.error().Find<UnmatchedFiles>()->Count, 3u);
}

TEST_F(KeptPreparationTest, IsRewrittenOnlyWhenItChanges) {
  // A name the stored form must quote.
  auto odd = manifest.files(0);
  odd.mutable_file()->set_uri("mods/\"odd\" n\u00e4me._CLIENT_.jar");
  *manifest.add_files() = odd;
  const auto kept = gameDir / ".orvane-kept.json";
  prepareAndKeep();
  const auto read = ReadKeptPreparation(gameDir);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::any_of(read->Files.begin(), read->Files.end(), [](const CheckedFile& file) {
    return file.path == "mods/\"odd\" n\u00e4me.jar";
  }));
  const auto first = platform::StatFile(kept.string());
  ASSERT_TRUE(first);
  prepareAndKeep();
  const auto again = platform::StatFile(kept.string());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first) << "the same preparation leaves the file as it was";

  modpack.Server = ServerAddress{"other.example.org", 25565};
  prepareAndKeep();
  const auto changed = ReadKeptPreparation(gameDir);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->Server, modpack.Server);
}

TEST_F(KeptPreparationTest, DamagedOrUnsafeFilesAreIgnored) {
  prepareAndKeep();
  // The cases start from a record the code wrote itself, so what makes a case fail is the field
  // changed in it.
  const auto good = nlohmann::json::parse(ReadFile(gameDir / ".orvane-kept.json"));
  const auto file = good["files"][0];
  // Replaces the whole file list by the one given entry, which keeps other entries out of the
  // outcome.
  const auto withFile = [&](nlohmann::json changed) {
    auto doc = good;
    doc["files"] = nlohmann::json::array({std::move(changed)});
    return doc.dump();
  };
  // Changes a top-level field and leaves the file list as it was.
  const auto withField = [&](const char* key, nlohmann::json value) {
    auto doc = good;
    doc[key] = std::move(value);
    return doc.dump();
  };
  // Changes one field of the first kept file; the copy keeps the template intact for the next
  // case.
  auto changedFile = [&](const char* key, nlohmann::json value) {
    auto changed = file;
    changed[key] = std::move(value);
    return withFile(changed);
  };
  // Each case pairs a record's text with a piece of the log line expected for it. The first is cut
  // off in the middle of the JSON, the next three have bad top-level fields, the others a bad file
  // entry.
  const std::pair<std::string, const char*> cases[] = {
      {"{\"kind\": 2, \"files\": [", "ignored"},
      {withField("version", "../1.20.1"), "is not a folder name"},
      {withField("runtime", "../java"), "is not a folder name"},
      {withField("server", "example.org:99999"), "is not a port"},
      {changedFile("path", "../../outside.jar"), "unsafe path"},
      {changedFile("path", "/etc/passwd"), "unsafe path"},
      {changedFile("in", "home"), "unknown folder"},
      {changedFile("in", "runtime"), "unknown folder"},  // no runtime is kept
      {changedFile("sha1", "not hex"), "digest of"},
  };
  for (const auto& [text, logged] : cases) {
    SCOPED_TRACE(text);
    WriteFile(gameDir / ".orvane-kept.json", text);
    LogCapture logs;
    // One bad field gives up the whole record, so a caller does not get a partial list of files.
    EXPECT_FALSE(ReadKeptPreparation(gameDir));
    EXPECT_TRUE(logs.Contains(logged)) << logs.All();
  }
}

}  // namespace
}  // namespace orvane::game
