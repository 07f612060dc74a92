// Fetching beside the final name: a try that breaks off keeps what arrived
// and the next asks only for the rest (when the file is large and the server
// gave a validator); a server that ignores ranges gets a full fetch; the
// final name only ever receives verified content. An own downloader's bytes
// are hashed as it writes them.
#include "net/part_fetch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "net/download.hpp"
#include "net/part_writer.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using test::RawServer;
using test::ReadFile;
using test::Sha1Of;
using test::TempDir;
using test::WriteFile;

// The quotes belong to the value: HTTP writes an entity tag with them, and the If-Range header
// must bring back exactly this text.
constexpr const char* kTag = "\"v1\"";

// How the server answers a range after the first request broke off.
enum class Ranges { No, Yes, AtTheWrongPlace };

// Serves `body`: the first request breaks off after four fifths; later ones
// answer a range guarded by the right If-Range with 206 when `ranges` says so
// (from the start when at the wrong place), and everything else with the
// whole body. Records every request head.
class BreakingServer {
 public:
  BreakingServer(std::string body, Ranges ranges)
      : body_(std::move(body)), server_([this, ranges](test::Connection& connection) {
          const std::string head = RawServer::ReadHead(connection);
          // Numbers the requests from 0. Each answer announces Connection: close, so one
          // connection stands for one request.
          const int n = requests_++;
          {
            std::lock_guard lock(mu_);
            heads_.push_back(head);
          }
          if (n == 0) {
            // Announces the whole length but sends only four fifths, so the client sees the body
            // end early. The division comes first: 3,145,728 bytes give 629,145 * 4 = 2,516,580
            // sent.
            connection.WriteAll(
                fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n"
                            "ETag: {}\r\nConnection: close\r\n\r\n",
                            body_.size(), kTag));
            // Closed in order, so that all of it arrives.
            connection.WriteAll(std::string_view(body_).substr(0, body_.size() / 5 * 4));
            return;
          }
          // Cannot match inside the If-Range line, where a quoted tag and not "bytes=" follows the
          // name.
          const auto range = head.find("Range: bytes=");
          const bool guarded = head.find(std::string("If-Range: ") + kTag) != std::string::npos;
          if (ranges != Ranges::No && range != std::string::npos && guarded) {
            // "Range: bytes=" has 13 characters, so the number starts right behind it, and stoul
            // stops at the dash that ends it. At the wrong place the answer starts from 0 whatever
            // was asked.
            const std::size_t from =
                ranges == Ranges::Yes ? std::stoul(head.substr(range + 13)) : 0;
            // The headers agree with the bytes sent. Resuming 3,145,728 bytes at 2,516,580 gives a
            // length of 629,148 and the range 2516580-3145727/3145728.
            connection.WriteAll(
                fmt::format("HTTP/1.1 206 Partial Content\r\nContent-Length: {}\r\n"
                            "Content-Range: bytes {}-{}/{}\r\nETag: {}\r\n"
                            "Connection: close\r\n\r\n",
                            body_.size() - from, from, body_.size() - 1, body_.size(), kTag));
            connection.WriteAll(std::string_view(body_).substr(from));
            return;
          }
          // Reached by a later request without a range, by a range without the right tag, and by
          // every later request when ranges are off.
          connection.WriteAll(
              fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n"
                          "ETag: {}\r\nConnection: close\r\n\r\n{}",
                          body_.size(), kTag, body_));
        }) {}

  std::string URL() const { return server_.URL("/file"); }
  // Returns a copy made under the lock, so the caller can look at it while the handler may still
  // add heads.
  std::vector<std::string> Heads() {
    std::lock_guard lock(mu_);
    return heads_;
  }

 private:
  std::string body_;
  std::mutex mu_;
  std::vector<std::string> heads_;
  std::atomic<int> requests_{0};
  // Declared last, so it is built after and destroyed before the members its handler uses.
  RawServer server_;
};

TEST(FetchVerified, ABrokenOffLargeFileIsCompletedFromWhereItStopped) {
  struct Case {
    const char* name;
    std::size_t size;
    Ranges serverRanges;
    // Whether the second request should carry both Range and If-Range. It depends on the file's
    // size alone: the client asks even a server that will ignore the range.
    bool asksForTheRest;
  } cases[] = {
      {"large file, server with ranges", 3 * 1024 * 1024, Ranges::Yes, true},
      // The 200 answer's body replaces what was kept.
      {"large file, server without ranges", 3 * 1024 * 1024, Ranges::No, true},
      {"small file: fetched whole again", 64 * 1024, Ranges::Yes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = test::Bytes(c.size);
    BreakingServer server(body, c.serverRanges);
    TempDir dir;
    const std::string path = (dir / "sub/file.jar").string();
    ASSERT_TRUE(FetchVerified(Context::Background(), server.URL(), path, Sha1Of(body),
                              static_cast<std::int64_t>(body.size()), nullptr));
    EXPECT_TRUE(ReadFile(path) == body);
    const auto heads = server.Heads();
    // Exactly two requests: the one that broke off and the one that completed the file. A third
    // would mean that the second answer was thrown away.
    ASSERT_EQ(heads.size(), 2u);
    // The offset equals the number of bytes sent before the break, so this also checks that all of
    // them were kept.
    const std::string range = fmt::format("Range: bytes={}-", body.size() / 5 * 4);
    EXPECT_EQ(heads[1].find(range) != std::string::npos, c.asksForTheRest) << heads[1];
    EXPECT_EQ(heads[1].find("If-Range: \"v1\"") != std::string::npos, c.asksForTheRest) << heads[1];
    // Nothing is left beside the file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "sub"))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"file.jar"});
  }
}

TEST(FetchVerified, TheFinalNameOnlyEverHoldsVerifiedContent) {
  const std::string body = test::Bytes(2 * 1024 * 1024);
  TempDir dir;
  const std::string path = (dir / "file.jar").string();

  // Content that never matches: the part goes, the final name stays absent.
  {
    BreakingServer server(body, Ranges::Yes);
    // The expected digest belongs to other content while the size is right, so only the digest can
    // turn the file down.
    auto r = FetchVerified(Context::Background(), server.URL(), path, Sha1Of("other"),
                           static_cast<std::int64_t>(body.size()), nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "3 attempts failed: sha1 doesn't match");
    EXPECT_TRUE(r.error().Is<DigestMismatch>());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(PartPathOf(path)));
  }

  // A longer part an earlier run left, with no validator: none of it stays.
  WriteFile(PartPathOf(path), test::Bytes(3 * 1024 * 1024, 7));
  {
    // A new server counts from 0 again, so this fetch too is broken off once. The part left behind
    // is 3 MiB against a 2 MiB file; old bytes kept in front or behind would spoil the digest.
    BreakingServer server(body, Ranges::Yes);
    ASSERT_TRUE(FetchVerified(Context::Background(), server.URL(), path, Sha1Of(body),
                              static_cast<std::int64_t>(body.size()), nullptr));
    EXPECT_TRUE(ReadFile(path) == body);
  }
}

TEST(FetchVerified, ALinkAtTheFinalNameIsReplacedNotWrittenThrough) {
  const std::string body = test::Bytes(2 * 1024 * 1024);
  TempDir dir;
  const std::string path = (dir / "file.jar").string();
  WriteFile(dir / "outside", "keep me");
  // The final name starts out as a link to a file elsewhere. Opening that name for writing would
  // follow the link and overwrite the target, so the checks below look at both ends.
  fs::create_symlink(dir / "outside", path);
  BreakingServer server(body, Ranges::Yes);
  ASSERT_TRUE(FetchVerified(Context::Background(), server.URL(), path, Sha1Of(body),
                            static_cast<std::int64_t>(body.size()), nullptr));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_TRUE(ReadFile(path) == body);
  EXPECT_EQ(ReadFile(dir / "outside"), "keep me");
}

TEST(FetchVerified, ARangeAnsweredAtTheWrongPlaceDropsThePartAndFetchesTheWhole) {
  const std::string body = test::Bytes(2 * 1024 * 1024);
  BreakingServer server(body, Ranges::AtTheWrongPlace);
  TempDir dir;
  const std::string path = (dir / "file.jar").string();
  ASSERT_TRUE(FetchVerified(Context::Background(), server.URL(), path, Sha1Of(body),
                            static_cast<std::int64_t>(body.size()), nullptr));
  EXPECT_TRUE(ReadFile(path) == body);
  const auto heads = server.Heads();
  // Three requests: the broken one, the range answered from byte 0, and a full fetch. Adding the
  // second answer to the kept part would have put the start of the file in its middle.
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_NE(heads[1].find("Range: bytes="), std::string::npos);
  EXPECT_EQ(heads[2].find("Range:"), std::string::npos) << heads[2];
  EXPECT_FALSE(fs::exists(PartPathOf(path)));
  // The validator lives in its own file beside the part and must go with it, or a later run could
  // pair it with other bytes.
  EXPECT_FALSE(fs::exists(PartPathOf(path) + ".validator"));
}

TEST(FetchVerified, ALinkBelowTheRootIsNeverWrittenOrRemovedThrough) {
  const std::string body = test::Bytes(64 * 1024);
  BreakingServer server(body, Ranges::No);
  Downloader own = [&](const Context&, const std::string&, PartWriter& out) {
    return out.Write(body);
  };
  // The empty downloader takes the HTTP way and the other writes the body itself; both have to
  // refuse the link.
  for (const Downloader& downloader : {Downloader(), own}) {
    SCOPED_TRACE(downloader ? "own downloader" : "http");
    TempDir dir;
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "outside");
    WriteFile(dir / "outside/a.jar", "keep me");
    // A relative target is resolved from the folder holding the link, so this leads from root to
    // the sibling folder outside.
    fs::create_symlink("../outside", dir / "root/libraries");
    // The first argument is the root and the second the full path below it. The link is the folder
    // in between, not the file, so checking the last name alone would miss it.
    const platform::PathBeneath file(dir / "root", dir / "root/libraries/a.jar");
    auto fetched = Refetch(Context::Background(), server.URL(), file, Sha1Of(body),
                           static_cast<std::int64_t>(body.size()), downloader);
    ASSERT_FALSE(fetched);
    EXPECT_TRUE(fetched.error().Is<platform::LinkRefused>()) << fetched.error().Message();
    // Listing the whole folder also catches a part or validator file created through the link,
    // which a look at a.jar alone would not show.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "outside"))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.jar"});
    EXPECT_EQ(ReadFile(dir / "outside/a.jar"), "keep me");
  }
}

TEST(FetchVerified, AnOwnDownloadersFailedTriesLeaveNothingUnderTheFinalName) {
  struct Case {
    const char* name;
    // What the downloader does on each try, given the writer for the part file.
    std::function<Result<>(PartWriter&)> send;
    std::string message;
  } cases[] = {
      {"fails after writing",
       [](PartWriter& out) -> Result<> {
         EXPECT_TRUE(out.Write("ab"));
         return Fail("offline");
       },
       "3 attempts failed: offline"},
      // Refused at the size, not read to its end.
      {"sends more than the size",
       [](PartWriter& out) -> Result<> {
         // These three bytes fill the announced size of 3, so the next Write has to fail, and its
         // error is handed on.
         EXPECT_TRUE(out.Write("abc"));
         auto more = out.Write("d");
         EXPECT_FALSE(more);
         return more;
       },
       "3 attempts failed: sha1 doesn't match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir / "a.jar").string();
    const std::string part = PartPathOf(path);
    int calls = 0;
    Downloader downloader = [&](const Context&, const std::string&, PartWriter& out) {
      ++calls;
      // Every try writes to the part's path, not to the final name.
      EXPECT_EQ(out.Path(), part);
      return c.send(out);
    };
    auto r =
        FetchVerified(Context::Background(), "tsync://a.jar", path, Sha1Of("abc"), 3, downloader);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), c.message);
    // Only the oversized case may count as a digest mismatch; a downloader's own error such as
    // "offline" must keep its kind.
    EXPECT_EQ(r.error().Is<DigestMismatch>(), c.message.ends_with("sha1 doesn't match"));
    // One first try and three repeats make four calls, while the message counts only the repeats.
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(part));
  }
}

}  // namespace
}  // namespace orvane::net
