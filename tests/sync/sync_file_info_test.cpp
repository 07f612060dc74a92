/*
 * Checks how a manifest entry becomes something the downloader can fetch, and how its bytes then
 * reach a part file. Small helpers build the entry, a fake client with scripted chunks, and the
 * part writer. The tests first look at entries alone, where bad digests and paths must be refused,
 * then run downloads through the fake client. The last test uses a real gRPC server to get a
 * failure in the middle of a stream. Each test makes its own client and folder, so they can run in
 * any order.
 */
#include "sync/sync_file_info.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "net/part_writer.hpp"
#include "net/sha1.hpp"
#include "support/fake_sync.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "test_server.hpp"

namespace orvane::sync {
namespace {

using orvane::test::FakeStream;
using orvane::test::FakeSync;
using orvane::test::ReadFile;
using orvane::test::TempDir;

// The default digest has the required 20 bytes but matches none of the contents streamed here.
// Downloads below still succeed with it, as comparing digests is not the downloader's part.
pb::FileID fileID(const std::string& uri, std::string sha1 = std::string(20, '\x01'),
                  std::uint32_t size = 3) {
  pb::FileID f;
  f.set_modpack("m");
  f.set_uri(uri);
  f.set_sha1(std::move(sha1));
  f.set_size(size);
  return f;
}

// For entries that Info must accept; tests of refusals call Info directly. An entry can be
// inspected without a client, hence the null default.
SyncFileInfo info(const pb::FileID& f, std::shared_ptr<TSyncClient> client = nullptr) {
  auto i = Info(f, std::move(client));
  EXPECT_TRUE(i) << i.error().Message();
  return *i;
}

// A client whose streams yield `chunks` then `end`.
std::shared_ptr<FakeSync> streaming(std::vector<std::string> chunks,
                                    std::optional<Error> end = std::nullopt) {
  auto client = std::make_shared<FakeSync>();
  // Captures copies, so the function can outlive the arguments, and each call starts a new stream
  // from the first chunk.
  client->download = [chunks,
                      end](const pb::FileID&) -> Result<std::unique_ptr<FileDataClientStream>> {
    return std::unique_ptr<FileDataClientStream>(std::make_unique<FakeStream>(chunks, end));
  };
  return client;
}

TEST(SyncFileInfo, PresentsTheManifestEntry) {
  // The size exceeds the signed 32-bit range, so narrowing it anywhere on the way would turn it
  // negative.
  const auto i = info(fileID("config/a._CLIENT_.json", std::string(32, '\x07'), 4000000000u));
  EXPECT_EQ(i.FileURL(), "tsync://config/a._CLIENT_.json");
  EXPECT_EQ(i.FilePath(), "config/a.json");
  net::Sha1Digest want;
  want.fill(7);
  EXPECT_EQ(i.FileSha1(), want);  // the first 20 of 32 bytes
  EXPECT_EQ(i.FileSize(), 4000000000);

  // The marker is "._CLIENT_" with its leading dot, and near misses stay as they are. In the last
  // case, removing the marker after "x." leaves "x._CLIENT_", which contains a marker again but is
  // not scanned a second time.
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

  // Paths are judged after the marker is stripped: "mods/._CLIENT_../x" turns into "mods/../x". A
  // "." or ".." segment is refused even where the path would stay inside the folder, as "./a"
  // would. Backslashes and drive letters are refused on every system.
  for (const char* uri : {"../evil.jar", "mods/../../evil", "/etc/passwd", "..\\x", "C:/x", "",
                          "mods/._CLIENT_../x", "./a", "a/./b"}) {
    auto refused = Info(fileID(uri), nullptr);
    ASSERT_FALSE(refused) << uri;
    EXPECT_NE(refused.error().Message().find("leaves the modpack folder"), std::string::npos);
  }
  // Only whole segments count; dots inside a longer name are fine.
  for (const char* uri : {"a..b/c", "mods/..x"}) EXPECT_TRUE(Info(fileID(uri), nullptr)) << uri;
}

// The part writer a fetch gives the downloader, at `path`.
net::PartWriter partAt(const std::string& path) {
  auto out = net::PartWriter::Create(path, 0);
  EXPECT_TRUE(out) << out.error().Message();
  // Moves the writer out of the local result; returning *out would ask for a copy.
  return std::move(*out);
}

net::Sha1Digest sha1Of(std::string_view bytes) {
  net::Sha1Hasher hasher;
  hasher.Update(bytes);
  return hasher.Finish();
}

// The downloader must use the client given to Info, since nothing else here supplies one. The
// second half shows what happens when there was none.
TEST(SyncFileInfo, DownloaderStreamsThroughTheClientTheEntryWasMadeWith) {
  TempDir dir;
  auto client = streaming({"ab", "c"});
  const auto i = info(fileID("mods/a.jar"), client);
  const auto ctx = Context::Background();
  auto download = i.GetDownloader(ctx);
  auto out = partAt((dir / "a.jar").string());
  ASSERT_TRUE(download(ctx, i.FileURL(), out));
  // The writer still exists here, so the bytes must have reached the file by the time the download
  // returns.
  EXPECT_EQ(ReadFile(dir / "a.jar"), "abc");
  EXPECT_EQ(out.Digest(), sha1Of("abc"));
  const auto requests = client->download.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Protobuf messages have no equality operator, so the serialized bytes are compared.
  EXPECT_EQ(requests[0].SerializeAsString(), fileID("mods/a.jar").SerializeAsString());

  // Getting a downloader without a client succeeds; the error comes only when it is called.
  auto none = info(fileID("mods/a.jar")).GetDownloader(ctx);
  auto other = partAt((dir / "b.jar").string());
  auto failed = none(Context::Background(), i.FileURL(), other);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(),
            "unable to make tsync request tsync://mods/a.jar: no sync client in context");
}

TEST(DownloadSyncFile, WritesEveryChunkInOrder) {
  TempDir dir;
  const auto file = fileID("x/y/z.bin");
  const std::string target = (dir / "z.bin").string();

  // A stream with no chunks leaves an empty file.
  auto empty = partAt(target);
  // The temporary client lives until the end of this full expression, which covers the whole
  // download.
  ASSERT_TRUE(DownloadSyncFile(*streaming({}), file, Context::Background(), "tsync://x", empty));
  EXPECT_EQ(ReadFile(target), "");

  // Empty chunks add nothing.
  auto out = partAt(target);
  ASSERT_TRUE(DownloadSyncFile(*streaming({"new", "", "!"}), file, Context::Background(),
                               "tsync://x", out));
  EXPECT_EQ(ReadFile(target), "new!");
  // Four bytes were accepted although the entry says three, so the size is not enforced at this
  // level either.
  EXPECT_EQ(out.Digest(), sha1Of("new!"));
}

TEST(DownloadSyncFile, RequestFailure) {
  TempDir dir;
  auto refusing = std::make_shared<FakeSync>();
  // Fails while the stream is being opened, so the message says "make"; a failure after that says
  // "read", as in the next test.
  refusing->download = [](const pb::FileID&) -> Result<std::unique_ptr<FileDataClientStream>> {
    return Fail(StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused"));
  };
  auto out = partAt((dir / "f").string());
  auto request = DownloadSyncFile(*refusing, fileID("f"), Context::Background(), "tsync://f", out);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().Message(),
            "unable to make tsync request tsync://f: rpc error: code = Unavailable desc = "
            "connection refused");
  EXPECT_EQ(CodeOf(request.error()), grpc::StatusCode::UNAVAILABLE);
}

TEST(DownloadSyncFile, ReceiveFailureMidStreamNamesTheFileNotThePath) {
  // Declared before the server, so it is destroyed after it, once the server has stopped calling
  // into it.
  test::ScriptedService service;
  service.files["mods/broken.jar"] = {{"first chunk", "second chunk"},
                                      grpc::Status(grpc::StatusCode::DATA_LOSS, "disk on fire")};
  test::TestServer server(&service);
  auto client = OpenTSyncClient(server.Target());
  ASSERT_TRUE(client);

  TempDir dir;
  const auto i = info(fileID("mods/broken.jar"), *client);
  // The writer is given the part's hidden name, while the error below must show the entry's URL.
  auto out = partAt((dir / "mods/.broken.jar.part").string());
  const auto ctx = Context::Background();
  auto got = i.GetDownloader(ctx)(ctx, i.FileURL(), out);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "unable to read tsync response tsync://mods/broken.jar: rpc error: code = DataLoss "
            "desc = disk on fire");
}

}  // namespace
}  // namespace orvane::sync
