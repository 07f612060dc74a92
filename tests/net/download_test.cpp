// FetchVerified / DownloadWithValidation / verify against a real server and real files.
#include "net/download.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "net/part_fetch.hpp"
#include "net/part_writer.hpp"
#include "net/request.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"
#include "util/json_read.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::LogCapture;
using test::ReadFile;
using test::Sha1Of;
using test::TempDir;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Stands in for a caller's cache type. The served content also carries an "x" key that ReadJSON
// never asks for, so the tests that load it rely on extra keys being accepted.
struct Profile {
  std::string id;
};
Result<> ReadJSON(const nlohmann::json& j, Profile& p) {
  return json::Fields(j, "profile").Optional("id", p.id).Done();
}

// Serves "/good" (the right content), "/wrong" (always other content) and
// "/missing" (404), counting requests per path.
class FileServer {
 public:
  // Both "/good" and kGoodSha1 are built from this text, so the two stay in step when it changes.
  // The id "1.20.1" is repeated as a literal in the tests and has to be changed with it.
  static constexpr std::string_view kContent = R"({"id":"1.20.1","x":[1,2,3]})";

  // The handlers capture this, so the object must stay where it was built. Each one counts before
  // it fills in the response, so a test that has its answer already sees the request counted.
  FileServer() {
    server_.Raw().Get("/good", [this](const httplib::Request&, httplib::Response& res) {
      ++good;
      res.set_content(std::string(kContent), "application/json");
    });
    server_.Raw().Get("/wrong", [this](const httplib::Request&, httplib::Response& res) {
      ++wrong;
      res.set_content("not what you wanted", "text/plain");
    });
    server_.Raw().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++missing;
      res.status = 404;
      res.set_content("not found", "text/plain");
    });
    server_.Start();
  }
  std::string URL(const std::string& path) const { return server_.URL(path); }
  int total() const { return good + wrong + missing; }

  // Atomic because the handlers count on the server's threads while the test body reads.
  std::atomic<int> good{0}, wrong{0}, missing{0};

 private:
  // Declared after the counters, so it is destroyed before them and they outlive the server whose
  // handlers write to them.
  HttpServer server_;
};

const Sha1Digest kGoodSha1 = Sha1Of(FileServer::kContent);

// A default-made digest counts as success with no work done: no request, no file, and the cache
// keeps its former value instead of being cleared.
TEST(DownloadWithValidation, ZeroDigestDoesNothing) {
  FileServer server;
  TempDir dir;
  LogCapture log;
  Profile cache{"untouched"};
  const std::string path = (dir / "sub/file.json").string();
  ASSERT_TRUE(DownloadWithValidation(Context::Background(), server.URL("/good"), path, cache,
                                     nullptr, Sha1Digest{}));
  EXPECT_EQ(server.total(), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(cache.id, "untouched");
  EXPECT_THAT(log.Lines(), ::testing::ElementsAre("warning: SHA1 is empty. Skipping"));
}

// The file on disk is hashed before the network is tried, so a match costs no request, yet the
// cache must still be filled from that file.
TEST(DownloadWithValidation, GoodFileIsReadFromDiskIntoTheCache) {
  FileServer server;
  TempDir dir;
  const std::string path = (dir / "v.json").string();
  WriteFile(path, FileServer::kContent);
  Profile cache;
  ASSERT_TRUE(DownloadWithValidation(Context::Background(), server.URL("/good"), path, cache,
                                     nullptr, kGoodSha1));
  EXPECT_EQ(server.total(), 0);
  EXPECT_EQ(cache.id, "1.20.1");
}

TEST(DownloadWithValidation, WrongFileIsFetchedAgain) {
  FileServer server;
  TempDir dir;
  const std::string path = (dir / "v.json").string();
  // The good content is only 27 bytes, so writing it over this text without truncating would leave
  // a stale tail that the ReadFile comparison below catches.
  WriteFile(path, "stale content that is longer than the new one, to check truncation.....");
  Profile cache;
  ASSERT_TRUE(DownloadWithValidation(Context::Background(), server.URL("/good"), path, cache,
                                     nullptr, kGoodSha1));
  EXPECT_EQ(server.good, 1);
  EXPECT_EQ(ReadFile(path), FileServer::kContent);
  EXPECT_EQ(cache.id, "1.20.1");
}

// The server sees four requests while the message speaks of 3 attempts. Both numbers are pinned
// here, so a change to the retry count has to update the two together.
TEST(DownloadWithValidation, AlwaysWrongContentFailsAfterFourFetches) {
  FileServer server;
  TempDir dir;
  const std::string path = (dir / "v.json").string();
  const std::string url = server.URL("/wrong");
  auto r = DownloadWithValidation(Context::Background(), url, path, nullptr, nullptr, kGoodSha1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            "unable to download " + url + ": 3 attempts failed: sha1 doesn't match");
  EXPECT_EQ(server.wrong, 4);
  EXPECT_FALSE(fs::exists(path)) << "wrong content is not left under the file's name";
}

TEST(DownloadWithValidation, MissingRemoteFileFailsNamingTheURL) {
  FileServer server;
  TempDir dir;
  const std::string path = (dir / "v.json").string();
  const std::string url = server.URL("/missing");

  auto r = DownloadWithValidation(Context::Background(), url, path, {}, nullptr, kGoodSha1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "unable to download " + url +
                                     ": 3 attempts failed: request failed: response code is 404");
  // The typed HTTP error stays reachable beneath the retry and URL wording, so callers can act on
  // the status and body without parsing the message.
  EXPECT_EQ(r.error().Find<ErrHttpCode>()->Code, 404);
  EXPECT_EQ(r.error().Find<ErrHttpCode>()->Body, "not found");
  EXPECT_EQ(server.missing, 4);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(PartPathOf(path)));
}

TEST(DownloadWithValidation, OwnDownloaderIsUsedAndCacheErrorsAreReported) {
  TempDir dir;
  const std::string path = (dir / "v.json").string();
  int calls = 0;
  // Takes the place of the HTTP fetch and receives the URL unchanged, which is why a scheme of its
  // own works here. It writes to the PartWriter, not to the final path.
  Downloader writeGarbageJson = [&](const Context&, const std::string& url,
                                    PartWriter& out) -> Result<> {
    ++calls;
    EXPECT_EQ(url, "tsync://file/7");
    return out.Write("{not json");
  };
  Profile cache;
  // The digest is that of the broken JSON itself, so verification passes and the failure can come
  // only from parsing. The verified file stays on disk, which is what lets the second call below
  // do without the downloader.
  auto r = DownloadWithValidation(Context::Background(), "tsync://file/7", path, cache,
                                  writeGarbageJson, Sha1Of("{not json"));
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().Message(), StartsWith("unable to deserialzie cache: "));
  EXPECT_EQ(calls, 1);

  // Right digest, still not JSON: not fetched again, same failure.
  r = DownloadWithValidation(Context::Background(), "tsync://file/7", path, cache, writeGarbageJson,
                             Sha1Of("{not json"));
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().Message(), StartsWith("unable to deserialzie cache: "));
  EXPECT_EQ(calls, 1);
}

TEST(FetchVerified, CreatesFoldersAndFiles) {
  FileServer server;
  TempDir dir;
  const std::string path = (dir / "a/b/c/file.json").string();
  auto r = FetchVerified(Context::Background(), server.URL("/good"), path, kGoodSha1, 0, nullptr);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(ReadFile(path), FileServer::kContent);
  EXPECT_FALSE(fs::exists(PartPathOf(path)));
}

// The request counts tell the two failures apart: when the final move fails, the content is
// fetched again on each try, 4 times in all, but when the part file cannot be created no request
// is sent.
TEST(FetchVerified, LocalFailures) {
  FileServer server;
  TempDir dir;
  fs::create_directories(dir / "folder");
  WriteFile(dir / "plain", "x");
  struct Case {
    std::string path;
    std::string prefix;
    int requests;
  } cases[] = {
      // Fetched, but the folder under the final name is never replaced.
      {(dir / "folder").string(), "3 attempts failed: unable to move " + (dir / "folder").string(),
       4},
      // Linux refuses the part below a file, Windows the file as its folder.
      {(dir / "plain/below").string(), "3 attempts failed: unable to create ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The server is shared by the cases, so without this reset the second would still see the 4
    // requests of the first.
    server.good = 0;
    auto r =
        FetchVerified(Context::Background(), server.URL("/good"), c.path, kGoodSha1, 0, nullptr);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().Message(), StartsWith(c.prefix));
    EXPECT_EQ(server.good, c.requests);
    EXPECT_FALSE(fs::exists(PartPathOf(c.path)));
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// The log capture gathers lines over the whole test, so the check that an absent file logs nothing
// has to come before the unreadable folder is tried.
TEST(Verify, HashesWholeFilesAndLogsOnlyUnreadableOnes) {
  TempDir dir;
  LogCapture log;
  EXPECT_FALSE(FileHolds((dir / "absent").string(), kGoodSha1));
  EXPECT_TRUE(HashFile((dir / "absent").string()).error().Is<platform::NotFound>());
  EXPECT_EQ(log.All(), "") << "a file not there yet is no error";
  // One that is there and cannot be read is.
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(FileHolds((dir / "folder").string(), kGoodSha1));
  // Linux opens a folder and refuses to read it, Windows refuses to open it.
  EXPECT_THAT(log.All(), HasSubstr("error: unable to read file: "));
  EXPECT_THAT(log.All(), HasSubstr((dir / "folder").string()));

  // An empty file is a real file with a digest of its own: it matches the hash of no bytes and is
  // not treated as absent.
  WriteFile(dir / "empty", "");
  EXPECT_TRUE(FileHolds((dir / "empty").string(), Sha1Of("")));
  EXPECT_EQ(HashFile((dir / "empty").string())->bytes, 0);
  EXPECT_FALSE(FileHolds((dir / "empty").string(), kGoodSha1));

  // Larger than one read block.
  const std::string big = test::Bytes(3 * 1024 * 1024 + 5);
  // The 5 extra bytes make the length 3145733, an odd number, so reading in blocks of any even
  // size ends on a partial block that must be hashed and counted too.
  WriteFile(dir / "big", big);
  EXPECT_TRUE(FileHolds((dir / "big").string(), Sha1Of(big)));
  EXPECT_EQ(HashFile((dir / "big").string())->bytes, static_cast<std::int64_t>(big.size()));
}

}  // namespace
}  // namespace orvane::net
