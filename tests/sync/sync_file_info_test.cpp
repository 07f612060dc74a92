#include "sync/sync_file_info.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "test_server.hpp"

namespace orvane::sync {
namespace {

namespace fs = std::filesystem;
using orvane::test::FakeStream;
using orvane::test::FakeSync;
using orvane::test::LogCapture;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;

pb::FileID fileID(const std::string& uri, std::string sha1 = std::string(20, '\x01'),
                  std::uint32_t size = 3) {
  pb::FileID f;
  f.set_modpack("m");
  f.set_uri(uri);
  f.set_sha1(std::move(sha1));
  f.set_size(size);
  return f;
}

SyncFileInfo info(const pb::FileID& f, std::shared_ptr<TSyncClient> client = nullptr) {
  auto i = Info(f, std::move(client));
  EXPECT_TRUE(i) << i.error().Message();
  return *i;
}

// A client whose streams yield `chunks` then `end`.
std::shared_ptr<FakeSync> streaming(std::vector<std::string> chunks,
                                    std::optional<Error> end = std::nullopt) {
  auto client = std::make_shared<FakeSync>();
  client->download = [chunks,
                      end](const pb::FileID&) -> Result<std::unique_ptr<FileDataClientStream>> {
    return std::unique_ptr<FileDataClientStream>(std::make_unique<FakeStream>(chunks, end));
  };
  return client;
}

mode_t currentUmask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

TEST(SyncFileInfo, PresentsTheManifestEntry) {
  const auto i = info(fileID("config/a._CLIENT_.json", std::string(32, '\x07'), 4000000000u));
  EXPECT_EQ(i.FileURL(), "tsync://config/a._CLIENT_.json");
  EXPECT_EQ(i.FilePath(), "config/a.json");
  net::Sha1Digest want;
  want.fill(7);
  EXPECT_EQ(i.FileSha1(), want);  // the first 20 of 32 bytes
  EXPECT_EQ(i.FileSize(), 4000000000);

  struct Case {
    const char* uri;
    const char* path;
  } markers[] = {
      {"a._CLIENT_.b._CLIENT_.c", "a.b.c"},
      {"._CLIENT_._CLIENT_", ""},
      {"mods/x.jar", "mods/x.jar"},
      {"._CLIENT", "._CLIENT"},
      {"a.__CLIENT_", "a.__CLIENT_"},
      {"x.._CLIENT__CLIENT_", "x._CLIENT_"},  // one pass, as a replace-all does
  };
  for (const auto& c : markers) EXPECT_EQ(StripClientMarker(c.uri), c.path) << c.uri;
}

TEST(SyncFileInfo, RefusesEntriesThatCannotBeVerifiedOrLeaveTheFolder) {
  auto shortDigest = Info(fileID("mods/a.jar", std::string(19, '\x01')), nullptr);
  ASSERT_FALSE(shortDigest);
  EXPECT_EQ(shortDigest.error().Message(),
            "invalid manifest entry mods/a.jar: sha1 has 19 bytes, want 20");
  EXPECT_FALSE(Info(fileID("mods/a.jar", ""), nullptr));

  for (const char* uri : {"../evil.jar", "mods/../../evil", "/etc/passwd", "..\\x", "C:/x", "",
                          "mods/._CLIENT_../x", "./a", "a/./b"}) {
    auto refused = Info(fileID(uri), nullptr);
    ASSERT_FALSE(refused) << uri;
    EXPECT_NE(refused.error().Message().find("leaves the modpack folder"), std::string::npos);
  }
  for (const char* uri : {"a..b/c", "mods/..x"}) EXPECT_TRUE(Info(fileID(uri), nullptr)) << uri;
}

TEST(SyncFileInfo, DownloaderStreamsThroughTheClientTheEntryWasMadeWith) {
  TempDir dir;
  auto client = streaming({"ab", "c"});
  const auto i = info(fileID("mods/a.jar"), client);
  const auto ctx = Context::Background();
  auto download = i.GetDownloader(ctx);
  ASSERT_TRUE(download(ctx, i.FileURL(), (dir / "a.jar").string()));
  EXPECT_EQ(ReadFile(dir / "a.jar"), "abc");
  const auto requests = client->download.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].SerializeAsString(), fileID("mods/a.jar").SerializeAsString());

  auto none = info(fileID("mods/a.jar")).GetDownloader(ctx);
  auto failed = none(Context::Background(), i.FileURL(), (dir / "b.jar").string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(),
            "unable to make tsync request tsync://mods/a.jar: no sync client in context");
}

TEST(DownloadSyncFile, WritesNewAndExistingTargets) {
  TempDir dir;
  const mode_t mask = currentUmask();
  LogCapture log;
  const auto file = fileID("x/y/z.bin");
  const std::string target = (dir / "x/y/z.bin").string();

  // Missing folders are made; a stream with no chunks leaves an empty file.
  ASSERT_TRUE(DownloadSyncFile(*streaming({}), file, Context::Background(), "tsync://x", target));
  EXPECT_EQ(ReadFile(target), "");
  struct stat st {};
  ASSERT_EQ(stat((dir / "x").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_FALSE(log.Contains("already exists"));

  // An existing file is truncated and rewritten; empty chunks add nothing.
  WriteFile(target, "old content that is longer");
  ASSERT_TRUE(DownloadSyncFile(*streaming({"new", "", "!"}), file, Context::Background(),
                               "tsync://x", target));
  EXPECT_EQ(ReadFile(target), "new!");
  EXPECT_TRUE(log.Contains("info: " + target + " is already exists. overriding")) << log.All();
}

// Each failure row: the message, and what stays on disk.
TEST(DownloadSyncFile, FailuresBeforeTheStream) {
  TempDir dir;
  const auto file = fileID("f");
  auto client = streaming({"abc"});

  // The lookup fails for another reason than "missing": a file where a folder should be.
  WriteFile(dir / "plain", "keep");
  const std::string underFile = (dir / "plain/f").string();
  auto stat = DownloadSyncFile(*client, file, Context::Background(), "tsync://f", underFile);
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().Message(),
            "unable to stat " + underFile + " path: stat " + underFile + ": Not a directory");
  EXPECT_EQ(ReadFile(dir / "plain"), "keep");

  // The parent cannot be made: it is a link to nowhere.
  fs::create_symlink(dir / "nowhere/deeper", dir / "dangling");
  const std::string viaLink = (dir / "dangling/f").string();
  auto mkdir = DownloadSyncFile(*client, file, Context::Background(), "tsync://f", viaLink);
  ASSERT_FALSE(mkdir);
  EXPECT_EQ(mkdir.error().Message(), "unable to create dir for " + viaLink + " path: mkdir " +
                                         (dir / "dangling").string() + ": File exists");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));

  // The target cannot be opened: it is a folder.
  fs::create_directory(dir / "folder");
  WriteFile(dir / "folder/inside", "keep");
  const std::string folder = (dir / "folder").string();
  auto open = DownloadSyncFile(*client, file, Context::Background(), "tsync://f", folder);
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().Message(),
            "unable to create file " + folder + ": open " + folder + ": Is a directory");
  EXPECT_EQ(ReadFile(dir / "folder/inside"), "keep");

  // The request cannot be made: the file that was opened is deleted.
  auto refusing = std::make_shared<FakeSync>();
  refusing->download = [](const pb::FileID&) -> Result<std::unique_ptr<FileDataClientStream>> {
    return Fail(StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused"));
  };
  WriteFile(dir / "existing", "old");
  auto request = DownloadSyncFile(*refusing, file, Context::Background(), "tsync://f",
                                  (dir / "existing").string());
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().Message(),
            "unable to make tsync request tsync://f: rpc error: code = Unavailable desc = "
            "connection refused");
  EXPECT_EQ(CodeOf(request.error()), grpc::StatusCode::UNAVAILABLE);
  EXPECT_FALSE(fs::exists(dir / "existing"));
}

TEST(DownloadSyncFile, ReceiveFailureMidStreamDeletesThePartialFile) {
  test::ScriptedService service;
  service.files["mods/broken.jar"] = {{"first chunk", "second chunk"},
                                      grpc::Status(grpc::StatusCode::DATA_LOSS, "disk on fire")};
  test::TestServer server(&service);
  auto client = OpenTSyncClient(server.Target());
  ASSERT_TRUE(client);

  TempDir dir;
  const auto i = info(fileID("mods/broken.jar"), *client);
  const std::string target = (dir / "mods/broken.jar").string();
  const auto ctx = Context::Background();
  auto got = i.GetDownloader(ctx)(ctx, i.FileURL(), target);
  ASSERT_FALSE(got);
  // The address names the file, not the local path.
  EXPECT_EQ(got.error().Message(),
            "unable to read tsync response tsync://mods/broken.jar: rpc error: code = DataLoss "
            "desc = disk on fire");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_directory(dir / "mods"));
}

// Files may grow only to a few bytes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(DownloadSyncFile, WriteFailureDeletesThePartialFile) {
  TempDir dir;
  const std::string target = (dir / "big.bin").string();
  Result<> got;
  {
    FileSizeLimit limit(10);
    got = DownloadSyncFile(*streaming({"12345678", "12345678", "12345678"}), fileID("big.bin"),
                           Context::Background(), "tsync://big.bin", target);
  }
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "unable to write to file " + target + ": write " + target + ": File too large");
  EXPECT_FALSE(fs::exists(target));
}

TEST(DownloadSyncFile, FlushFailureKeepsTheFile) {
  // A pipe takes the bytes but cannot be flushed to storage.
  TempDir dir;
  const std::string target = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(target.c_str(), 0666), 0);
  auto got = DownloadSyncFile(*streaming({"abc", "def"}), fileID("pipe"), Context::Background(),
                              "tsync://pipe", target);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "unable to sync file " + target + ": sync " + target + ": Invalid argument");
  EXPECT_TRUE(fs::is_fifo(target));
}

}  // namespace
}  // namespace orvane::sync
