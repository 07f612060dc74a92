// DownloadScheduler against a real server and real files.
#include "net/scheduler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "net/part_fetch.hpp"
#include "net/part_writer.hpp"
#include "net/request.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::LogCapture;
using test::ReadFile;
using test::Sha1Of;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A DownloadInfo with fixed answers. With the default null downloader the scheduler fetches
// FileURL over HTTP; tests that pass their own downloader need no server, so their URL can be a
// dummy such as "u".
class Item : public DownloadInfo {
 public:
  Item(std::string url, std::string path, Sha1Digest sha1, std::int64_t size,
       Downloader downloader = nullptr)
      : url_(std::move(url)),
        path_(std::move(path)),
        sha1_(sha1),
        size_(size),
        downloader_(std::move(downloader)) {}
  Downloader GetDownloader(const Context&) const override { return downloader_; }
  std::string FilePath() const override { return path_; }
  Sha1Digest FileSha1() const override { return sha1_; }
  std::int64_t FileSize() const override { return size_; }
  std::string FileURL() const override { return url_; }

 private:
  std::string url_, path_;
  Sha1Digest sha1_;
  std::int64_t size_;
  Downloader downloader_;
};

// Serves /f/<name> from a table of contents, records the order of requests
// and the most requests in flight at once. Names in `stall` wait until the
// server is torn down; names missing from the table answer 404.
using Files = std::map<std::string, std::string>;

// The handler runs on the server's threads while the test thread asks questions, so order_ and
// maxInFlight_ are touched only under mu_. files_ and stall_ are not changed after construction
// and are read without a lock. The handler captures this, so the object has to stay where it was
// built.
class FileServer {
 public:
  explicit FileServer(std::map<std::string, std::string> files, std::set<std::string> stall = {})
      : files_(std::move(files)), stall_(std::move(stall)) {
    server_.Raw().Get(R"(/f/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      // Each request keeps the count that its own increment produced. If two overlap they get 1
      // and 2, and whichever takes the lock first, the maximum ends at 2.
      const int now = ++inFlight_;
      {
        std::lock_guard lock(mu_);
        order_.push_back(name);
        maxInFlight_ = std::max(maxInFlight_, now);
      }
      // order_ was changed under mu_, so a waiter either sees the name when it checks or is
      // already waiting and gets this wake-up.
      arrived_.notify_all();
      // The name is recorded before the stall, so WaitForRequest returns while the client is still
      // without an answer. The wait is limited to 60 seconds.
      if (stall_.count(name)) server_.WaitReleased(std::chrono::seconds(60));
      // A little work per file, so that parallel requests overlap.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Counted down before the response goes out. A client that sends its next request after
      // reading this answer therefore can't be counted twice, which keeps MaxInFlight within the
      // number of workers.
      --inFlight_;
      auto it = files_.find(name);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // The route has to be registered before the server starts, or an early request could find no
    // handler.
    server_.Start();
  }

  std::string URL(const std::string& name) const { return server_.URL("/f/" + name); }
  // Returns a copy, since handlers may append as soon as the lock is released.
  std::vector<std::string> Order() {
    std::lock_guard lock(mu_);
    return order_;
  }
  int MaxInFlight() {
    std::lock_guard lock(mu_);
    return maxInFlight_;
  }
  // Looks through the whole history, so it returns at once if the request came before the call. It
  // has no time limit: a request that never comes blocks the test.
  void WaitForRequest(const std::string& name) {
    std::unique_lock lock(mu_);
    arrived_.wait(lock, [&] { return std::count(order_.begin(), order_.end(), name) > 0; });
  }

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> stall_;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<std::string> order_;
  std::atomic<int> inFlight_{0};
  int maxInFlight_ = 0;
  HttpServer server_;  // last: stopped first, while the rest still lives
};

// Takes what is queued now and stops at the first empty result, without waiting for more. Call it
// after DownloadAll has returned, or later records will be missed.
std::vector<Progress> drain(Channel<Progress>& queue) {
  std::vector<Progress> records;
  while (auto p = queue.TryRecv()) records.push_back(*p);
  return records;
}

TEST(DownloadScheduler, RefusesPathsThatLeaveTheBaseFolder) {
  TempDir dir;
  LogCapture log;
  DownloadScheduler sch(Context::Background(), (dir / "root").string());
  // Both separators and drive prefixes count on every platform. The rule is stricter than staying
  // inside: "a/.." names the base folder itself and "./a" never leaves it, yet both are refused.
  const std::string bad[] = {"../x",          "a/../../x", "a/..",       "/etc/passwd",
                             "\\\\srv\\s\\x", "C:\\x.jar", "c:relative", "a\\..\\..\\x",
                             "\\x",           "./a"};
  for (const auto& path : bad) {
    SCOPED_TRACE(path);
    Item item("http://127.0.0.1:9/x", path, Sha1Of("x"), 1);
    auto r = sch.Prepare(item);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().Message(), HasSubstr(path.substr(0, 2)));
    // The same relative path is refused against a base folder given per call, not just against the
    // scheduler's own root.
    auto abs = sch.PrepareAbsolute((dir / "game").string(), item);
    ASSERT_FALSE(abs);
  }
  // A refused file leaves nothing behind: it isn't counted and, as the next check shows, the disk
  // was not even asked about it.
  EXPECT_EQ(sch.WaitPrepared().Files, 0u);
  EXPECT_FALSE(log.Contains("doesn't exist"));

  // Names that merely contain dots stay inside.
  for (const char* path : {"a/b..c/x", "..a/x", "a/.../x"})
    EXPECT_TRUE(sch.Prepare(Item("http://127.0.0.1:9/x", path, Sha1Of("x"), 1))) << path;
  // WaitPrepared does not end preparation. More files may be added after it, and the next call
  // counts them: 0 before, 3 now, since none of the three exists.
  EXPECT_EQ(sch.WaitPrepared().Files, 3u);
}

TEST(DownloadScheduler, PreparingTestsFilesAndQueuesOnlyWrongOnes) {
  TempDir dir;
  LogCapture log;
  WriteFile(dir / "good", "0123456789");
  WriteFile(dir / "samesize", "abcdefghij");
  WriteFile(dir / "shorter", "abcde");
  DownloadScheduler sch(Context::Background(), dir.Path().string());
  const auto want = Sha1Of("0123456789");
  // The Item is a temporary that dies at the end of the statement, so the scheduler must take all
  // it needs from it before Prepare returns.
  ASSERT_TRUE(sch.Prepare(Item("u", "good", want, 10)));
  ASSERT_TRUE(sch.Prepare(Item("u", "samesize", want, 10)));
  ASSERT_TRUE(sch.Prepare(Item("u", "shorter", want, 10)));
  ASSERT_TRUE(sch.Prepare(Item("u", "absent", want, 10)));
  ASSERT_TRUE(sch.Prepare(Item("u", "nodigest", Sha1Digest{}, 1000)));
  const PreparedFiles prepared = sch.WaitPrepared();
  // samesize, shorter and absent are queued. Each adds its wanted size, not what is on disk, so
  // the total is 3 * 10 = 30; the 1000 bytes of the skipped nodigest are left out.
  EXPECT_EQ(prepared.Files, 3u);
  EXPECT_EQ(prepared.TotalBytes, 30);

  const std::string all = log.All();
  EXPECT_THAT(all, HasSubstr("info: [DownloadScheduler] SKIP: " + (dir / "nodigest").string()));
  EXPECT_THAT(all, HasSubstr("warning: [DownloadScheduler] " + (dir / "shorter").string() +
                             ": size doesn't match (10 != 5)"));
  // Missing is what a first install meets for every file: no warning.
  EXPECT_THAT(all, HasSubstr("debug: [DownloadScheduler] " + (dir / "absent").string() +
                             ": doesn't exist"));
  // A file of the right size with the wrong digest is queued without a message of the form "path:
  // reason". A correct file is not mentioned at all.
  EXPECT_THAT(all, ::testing::Not(HasSubstr((dir / "samesize").string() + ":")));
  EXPECT_THAT(all, ::testing::Not(HasSubstr((dir / "good").string())));
}

TEST(DownloadScheduler, SweepsOldPartsOfFilesItWillNotFetchAndOldReplacementTemporaries) {
  TempDir dir;
  const fs::path root = dir / "root", game = dir / "game", lib = root / "lib";
  const fs::path instance = dir / "instance";
  // An hour either way keeps the two groups far from the start of the run, so neither clock
  // resolution nor a slow machine can move a file from one group to the other.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  auto leftover = [](const fs::path& path, fs::file_time_type when) {
    // Write first, then set the time: writing would reset it to now.
    WriteFile(path, "left");
    fs::last_write_time(path, when);
  };
  WriteFile(lib / "right.jar", "right");
  WriteFile(dir / "target", "not a part");
  // mingw-w64's std::filesystem makes no links: on Windows the sweep is shown
  // without one.
  std::error_code noLink;
  // The overload with an error code does not throw. Where links can't be made, noLink is set and
  // the check of the link below is left out.
  fs::create_symlink(dir / "target", lib / ".link.part", noLink);
  // What the sweep removes: dot-names ending in .part or .part.validator, and dot-names ending in
  // .tmp- plus 16 hex digits. The folders are those of prepared files (lib, game/mods), the base
  // folder game itself, and the index's folder.
  const fs::path swept[] = {lib / ".gone.jar.part",
                            lib / ".gone.jar.part.validator",
                            lib / ".right.jar.part",
                            game / "mods/.old.jar.part",
                            game / ".launcher_profiles.json.tmp-0123456789abcdef",
                            instance / ".orvane-index.tmp-fedcba9876543210"};
  // Each entry misses one condition: .fetched.part belongs to a file about to be fetched, the
  // .fresh names are too new, others lack the leading dot or lie in a folder that isn't swept.
  // Among the temporaries, one suffix ends in g, which is no hex digit, one has only 15 digits,
  // and one has no name between the dot and .tmp-.
  const fs::path kept[] = {lib / ".fetched.part",
                           lib / ".fresh.part",
                           lib / ".plain",
                           lib / "x.part",
                           dir / "outside/.x.part",
                           lib / ".fresh.tmp-0123456789abcdef",
                           lib / ".a.tmp-0123456789abcdeg",
                           lib / ".a.tmp-0123456789abcde",
                           lib / "a.tmp-0123456789abcdef",
                           lib / ".tmp-0123456789abcdef",
                           dir / "outside/.a.tmp-0123456789abcdef"};
  for (const auto& path : swept) leftover(path, old);
  for (const auto& path : kept)
    leftover(path, path.filename().string().starts_with(".fresh.") ? later : old);

  DownloadScheduler sch(Context::Background(), root.string());
  // The index's folder is swept as well, though no file is prepared in it.
  sch.UseIndex((instance / ".orvane-index").string(), true);
  LogCapture log;
  Downloader fetch = [&](const Context&, const std::string&, PartWriter& out) -> Result<> {
    return out.Write("fetched");
  };
  // right.jar is already correct and is not fetched, but preparing it is enough to have lib swept,
  // its own old part included.
  ASSERT_TRUE(sch.Prepare(Item("u", "lib/right.jar", Sha1Of("right"), 5)));
  ASSERT_TRUE(sch.Prepare(Item("u", "lib/fetched", Sha1Of("fetched"), 7, fetch)));
  Downloader offline = [](const Context&, const std::string&, PartWriter&) -> Result<> {
    return Fail("offline");
  };
  ASSERT_TRUE(
      sch.PrepareAbsolute(game.string(), Item("u", "mods/new.jar", Sha1Of("x"), 1, offline)));
  // mods/new.jar fails, so the run as a whole fails. The sweep must have happened all the same.
  EXPECT_FALSE(sch.DownloadAll(2));

  // The part of the file to fetch was still there when its fetch began.
  EXPECT_TRUE(
      log.Contains(PartPathOf((root / "lib/fetched").string()) + " is already exists. overriding"));
  for (const auto& path : swept) EXPECT_FALSE(fs::exists(path)) << path;
  // .fetched.part is left out because the successful fetch uses it up: its content ends as
  // lib/fetched, checked below.
  for (const auto& path : kept)
    if (path.filename() != ".fetched.part") EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(ReadFile(lib / "fetched"), "fetched");
  // Neither the link nor what it points to may be removed, although the link's name looks like a
  // part.
  if (!noLink) EXPECT_TRUE(fs::is_symlink(lib / ".link.part"));
  EXPECT_EQ(ReadFile(dir / "target"), "not a part");
}

// The sweep is skipped only after a run that left nothing undone, by a
// trusting run that fetches nothing; every other run sweeps.
TEST(DownloadScheduler, SweepsUnlessTheLastRunEndedCleanAndNothingIsFetched) {
  TempDir dir;
  const std::string index = (dir / "instance/.orvane-index").string();
  // The mark sits next to the index, under the index's name plus ".clean". The stray part lies in
  // lib, which each run would sweep because right.jar is prepared there.
  const fs::path stray = dir / "lib/.stray.jar.part", mark = index + ".clean";
  WriteFile(dir / "lib/right.jar", "right");
  Downloader fetch = [](const Context&, const std::string&, PartWriter& out) -> Result<> {
    return out.Write("fetched");
  };
  Downloader offline = [](const Context&, const std::string&, PartWriter&) -> Result<> {
    return Fail("offline");
  };
  struct Run {
    const char* what;
    bool trust;
    Downloader fetcher;  // of one missing file; none: nothing to fetch
    bool fails, swept, markAfter;
  };
  // The rows depend on their order, as each starts with the mark its predecessor left. The first
  // finds none, sweeps and writes it; the second finds it and skips the sweep. The fifth fails and
  // removes it, so the sixth sweeps again, though it trusts the index and fetches nothing, and
  // then restores the mark.
  const Run runs[] = {
      {"first run: no mark yet", true, nullptr, false, true, true},
      {"clean before, nothing to fetch", true, nullptr, false, false, true},
      {"a full check", false, nullptr, false, true, true},
      {"something to fetch", true, fetch, false, true, true},
      {"a fetch fails", true, offline, true, true, false},
      {"the last run left something undone", true, nullptr, false, true, true},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    // Put back for every run, since a run that sweeps removes it. It is aged so that the sweep
    // would take it.
    WriteFile(stray, "left");
    fs::last_write_time(stray, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The fourth run leaves a correct new.jar. Without this removal the fifth would have nothing
    // to fetch and could not fail.
    fs::remove(dir / "lib/new.jar");
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    sch.UseIndex(index, run.trust);
    ASSERT_TRUE(sch.Prepare(Item("u", "lib/right.jar", Sha1Of("right"), 5)));
    if (run.fetcher)
      ASSERT_TRUE(sch.Prepare(Item("u", "lib/new.jar", Sha1Of("fetched"), 7, run.fetcher)));
    EXPECT_EQ(sch.DownloadAll(2).has_value(), !run.fails);
    EXPECT_EQ(!fs::exists(stray), run.swept);
    EXPECT_EQ(fs::exists(mark), run.markAfter);
  }
}

TEST(DownloadScheduler, ProgressOfThreeFilesEndsAtTheTotal) {
  const std::map<std::string, std::string> files = {
      {"a", std::string(10, 'a')}, {"b", std::string(20, 'b')}, {"c", std::string(30, 'c')}};
  FileServer server(files);
  // The server serves both rounds, but each round has its own empty folder, so the second fetches
  // everything again.
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    TempDir dir;
    Channel<Progress> progress(256);
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    for (const auto& [name, content] : files)
      ASSERT_TRUE(sch.Prepare(Item(server.URL(name), "sub/" + name, Sha1Of(content),
                                   static_cast<std::int64_t>(content.size()))));
    sch.ListenProgress(progress);
    ASSERT_TRUE(sch.DownloadAll(workers));
    progress.Close();
    const auto records = drain(progress);  // all sent before DownloadAll returned
    if (workers == 1) {
      // Each record holds the running total, not the size of one file. One worker takes a, b, c in
      // order: 10, then 10 + 20 = 30, then 30 + 30 = 60.
      EXPECT_THAT(records, ElementsAre(Progress{10, 60}, Progress{30, 60}, Progress{60, 60}));
    } else {
      ASSERT_EQ(records.size(), 3u);
      std::vector<std::int64_t> steps;
      std::int64_t last = 0;
      for (const auto& r : records) {
        EXPECT_EQ(r.TotalBytes, 60);
        // With three workers the files may finish in any order, so the totals can't be foretold.
        // Their differences can: c, a, b would give 30, 40, 60 and the steps 30, 10, 20.
        steps.push_back(r.DownloadedBytes - last);
        last = r.DownloadedBytes;
      }
      EXPECT_THAT(steps, UnorderedElementsAre(10, 20, 30));
      EXPECT_EQ(records.back(), (Progress{60, 60}));
    }
    for (const auto& [name, content] : files) EXPECT_EQ(ReadFile(dir / "sub" / name), content);
  }
}

TEST(DownloadScheduler, FailedFilesAreReportedAndLeaveProgressShort) {
  FileServer server(Files{{"ok", "fine"}});
  TempDir dir;
  LogCapture log;
  Channel<Progress> progress(256);
  DownloadScheduler sch(Context::Background(), dir.Path().string());
  int postProcessed = 0;
  ASSERT_TRUE(sch.Prepare(Item(server.URL("ok"), "ok", Sha1Of("fine"), 4),
                          [&](const std::string&) { ++postProcessed; }));
  ASSERT_TRUE(sch.Prepare(Item(server.URL("gone"), "gone", Sha1Of("gone"), 6),
                          [&](const std::string&) { ++postProcessed; }));
  sch.ListenProgress(progress);
  auto r = sch.DownloadAll(2);
  ASSERT_FALSE(r);
  const auto* failures = r.error().Find<DownloadFailures>();
  ASSERT_NE(failures, nullptr);
  ASSERT_EQ(failures->Files.size(), 1u);
  EXPECT_EQ(failures->Files[0].URL, server.URL("gone"));
  EXPECT_EQ(failures->Files[0].Path, (dir / "gone").string());
  EXPECT_EQ(failures->Files[0].Err.Find<ErrHttpCode>()->Code, 404);
  // The failed file's 6 bytes stay in the total but are never counted as downloaded, so progress
  // stops at 4 of 10.
  EXPECT_THAT(drain(progress), ElementsAre(Progress{4, 10}));
  // Post-processing runs for the file that arrived and not for the one that failed.
  EXPECT_EQ(postProcessed, 1);
  EXPECT_TRUE(std::regex_search(
      log.All(),
      std::regex(
          R"(error: \[WORKER#[01]\] .*/f/gone has not been downloaded: unable to download )")));
  // This line is logged even though a file failed. Whether the run succeeded is told by the result
  // of DownloadAll, not by the log.
  EXPECT_TRUE(log.Contains("info: Downloading is successfully finished"));
}

TEST(DownloadScheduler, ALinkInsideABaseFolderIsNotWrittenThrough) {
  FileServer server(Files{{"a.jar", "new"}});
  TempDir dir;
  fs::create_directories(dir / "root");
  fs::create_directories(dir / "outside");
  WriteFile(dir / "outside/a.jar", "old");
  // As a hostile runtime manifest would have made it.
  fs::create_symlink("../outside", dir / "root/libraries");
  for (const bool absolute : {false, true}) {
    DownloadScheduler sch(Context::Background(), (dir / "root").string());
    const Item item(server.URL("a.jar"), "libraries/a.jar", Sha1Of("new"), 3);
    // Preparing succeeds on both routes, because the path as written stays inside root. The link
    // is refused only when the file is fetched, as a LinkRefused among the failures.
    ASSERT_TRUE(absolute ? sch.PrepareAbsolute((dir / "root").string(), item) : sch.Prepare(item));
    auto r = sch.DownloadAll(1);
    ASSERT_FALSE(r);
    const auto* failures = r.error().Find<DownloadFailures>();
    ASSERT_NE(failures, nullptr);
    ASSERT_EQ(failures->Files.size(), 1u);
    EXPECT_TRUE(failures->Files[0].Err.Is<platform::LinkRefused>());
    EXPECT_EQ(ReadFile(dir / "outside/a.jar"), "old");
    // Not even the temporary part may be created on the other side of the link.
    EXPECT_FALSE(fs::exists(dir / "outside/.a.jar.part"));
  }
}

TEST(DownloadScheduler, NothingToFetchAndRunsThatDoNothing) {
  FileServer server(Files{{"a", "aaaa"}});
  TempDir dir;
  WriteFile(dir / "a", "aaaa");
  {
    LogCapture log;
    Channel<Progress> progress(256);
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    int postProcessed = 0;
    ASSERT_TRUE(sch.Prepare(Item(server.URL("a"), "a", Sha1Of("aaaa"), 4),
                            [&](const std::string&) { ++postProcessed; }));
    sch.ListenProgress(progress);
    ASSERT_TRUE(sch.DownloadAll(20));
    EXPECT_TRUE(drain(progress).empty());
    EXPECT_EQ(postProcessed, 0);
    EXPECT_TRUE(log.Contains("info: Downloading is successfully finished"));

    // A second run only warns.
    ASSERT_TRUE(sch.DownloadAll(20));
    EXPECT_TRUE(log.Contains("warning: Downloading is already finished"));
  }
  {
    // No workers: nothing is fetched, and the file is reported as not fetched.
    LogCapture log;
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    ASSERT_TRUE(sch.Prepare(Item(server.URL("a"), "b", Sha1Of("aaaa"), 4)));
    // Having no workers is not an error by itself. The run fails because b was still queued when
    // it ended.
    auto r = sch.DownloadAll(0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Find<DownloadFailures>()->Files.size(), 1u);
    EXPECT_TRUE(log.Contains("info: Downloading is successfully finished"));
  }
  {
    // A closed scheduler does not run.
    LogCapture log;
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    ASSERT_TRUE(sch.Prepare(Item(server.URL("a"), "c", Sha1Of("aaaa"), 4)));
    sch.Close();
    // After Close the queued file is neither fetched nor reported as a failure: the call succeeds
    // with a warning.
    ASSERT_TRUE(sch.DownloadAll(4));
    EXPECT_TRUE(log.Contains("warning: Downloading is already finished"));
  }
  // Holds for all the runs above together, since they share this server.
  EXPECT_TRUE(server.Order().empty());
  EXPECT_FALSE(fs::exists(dir / "b"));
}

TEST(DownloadScheduler, HandsOutInOrderWithAtMostNInFlight) {
  std::map<std::string, std::string> files;
  // The names are padded to two digits so that the map's text order is also the numeric order;
  // unpadded, "10" would come before "2". The sizes run from 1000 to 1023 bytes.
  for (int i = 0; i < 24; ++i) files[fmt::format("{:02}", i)] = test::Bytes(1000 + i, i);
  FileServer server(files);
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    TempDir dir;
    LogCapture log;
    std::mutex mu;
    std::vector<std::string> processed;
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    for (const auto& [name, content] : files)
      ASSERT_TRUE(sch.Prepare(
          Item(server.URL(name), name, Sha1Of(content), static_cast<std::int64_t>(content.size())),
          [&](const std::string& path) {
            // Post-processing may run on several workers at once, so the shared list needs the
            // lock.
            std::lock_guard lock(mu);
            processed.push_back(path);
          }));
    // The server's record grows over both rounds. The second starts with 24 entries already there,
    // and only those after them belong to it.
    const std::size_t before = server.Order().size();
    ASSERT_TRUE(sch.DownloadAll(workers));
    const auto order = server.Order();
    const std::vector<std::string> run(order.begin() + static_cast<long>(before), order.end());
    ASSERT_EQ(run.size(), files.size());
    // Files are handed out in the order they were prepared, but with several workers the requests
    // may overtake each other on the way, so the order is checked for one worker only.
    if (workers == 1) {
      std::vector<std::string> names;
      for (const auto& [name, content] : files) names.push_back(name);
      EXPECT_EQ(run, names);
    }
    EXPECT_EQ(processed.size(), files.size());
    std::set<int> ids;
    const std::regex worker(R"(\[WORKER#(\d+)\])");
    for (const auto& line : log.Lines()) {
      std::smatch m;
      if (std::regex_search(line, m, worker)) ids.insert(std::stoi(m[1]));
    }
    EXPECT_FALSE(ids.empty());
    // Workers are numbered from 0, so four of them may log as 0 to 3. The set is sorted: its first
    // element is the lowest id and its last the highest.
    EXPECT_GE(*ids.begin(), 0);
    EXPECT_LT(*ids.rbegin(), workers);
  }
  // The peak covers both rounds. This is an upper bound only; it doesn't demand that four requests
  // ever overlapped.
  EXPECT_LE(server.MaxInFlight(), 4);
}

TEST(DownloadScheduler, OwnDownloaderGetsTheSchedulersContext) {
  TempDir dir;
  class Custom : public Item {
   public:
    using Item::Item;
    Downloader GetDownloader(const Context& ctx) const override {
      seen = !ctx.Done();
      return [](const Context&, const std::string& url, PartWriter& out) -> Result<> {
        return out.Write(url.substr(std::string("mem://").size()));
      };
    }
    mutable bool seen = false;
  } item("mem://hello", "x/hello", Sha1Of("hello"), 5);
  Channel<Progress> progress(4);
  DownloadScheduler sch(Context::Background(), dir.Path().string());
  ASSERT_TRUE(sch.Prepare(item));
  // Checked right after Prepare: the downloader is asked for during preparation, with a context
  // that is still live, and not when the fetch starts.
  EXPECT_TRUE(item.seen);
  sch.ListenProgress(progress);
  ASSERT_TRUE(sch.DownloadAll(20));
  EXPECT_EQ(ReadFile(dir / "x/hello"), "hello");
  EXPECT_THAT(drain(progress), ElementsAre(Progress{5, 5}));
}

TEST(DownloadScheduler, CancellationEndsTheRunAndCountsTheRestAsFailed) {
  FileServer server(Files{{"a", "a"}, {"b", "b"}, {"c", "c"}}, {"a"});
  TempDir dir;
  const Context parent = Context::Background().WithCancel();
  DownloadScheduler sch(parent, dir.Path().string());
  for (const char* name : {"a", "b", "c"})
    ASSERT_TRUE(sch.Prepare(Item(server.URL(name), name, Sha1Of(name), 1)));
  // DownloadAll blocks until the run ends, and this thread has to wait for the request and then
  // cancel, so the run needs a thread of its own.
  auto run = std::async(std::launch::async, [&] { return sch.DownloadAll(1); });
  // Makes sure the cancellation hits a request in flight. The only worker is held by a, so b and c
  // are still queued at that moment.
  server.WaitForRequest("a");
  parent.Cancel();
  auto r = run.get();
  ASSERT_FALSE(r);
  const auto& files = r.error().Find<DownloadFailures>()->Files;
  EXPECT_EQ(files.size(), 3u);
  // The interrupted fetch and the two that never began carry the same kind of error, so a caller
  // can tell a cancelled run from broken downloads.
  for (const auto& f : files) EXPECT_TRUE(f.Err.Is<Canceled>()) << f.Err.Message();
  EXPECT_FALSE(fs::exists(dir / "b"));
}

// A second preparation hashes only what changed since the first; a damaged
// index or an untrusted one means hashing everything again.
TEST(DownloadScheduler, AnIndexSparesHashingUnchangedFiles) {
  const Files files = {{"a", "content of a"}, {"b", "content of b"}, {"c", "content of c"}};
  FileServer server(files);
  TempDir dir;
  for (const auto& [name, content] : files) WriteFile(dir / name, content);
  const std::string index = (dir / ".index").string();
  // Files changed in the same clock tick as the index write are hashed again.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // One whole run with a fresh scheduler, so all that passes from one call to the next is on disk.
  // The size of 12 fits each of the contents, "content of a" and its like.
  const auto prepare = [&](bool trust) {
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    sch.UseIndex(index, trust);
    for (const auto& [name, content] : files)
      EXPECT_TRUE(sch.Prepare(Item(server.URL(name), name, Sha1Of(content), 12)));
    const PreparedFiles prepared = sch.WaitPrepared();
    EXPECT_TRUE(sch.DownloadAll(2));
    return prepared;
  };

  EXPECT_EQ(prepare(true).Hashed, 3u) << "no index yet";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto written = fs::last_write_time(index);
  EXPECT_EQ(prepare(true).Hashed, 0u);
  EXPECT_EQ(fs::last_write_time(index), written) << "nothing changed: the index is not rewritten";
  EXPECT_EQ(prepare(false).Hashed, 3u) << "an index not trusted";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Only a first line, without any entries. Such an index is treated like a missing one and is no
  // reason for the run to fail.
  WriteFile(index, "orvane-index 1\n");
  EXPECT_EQ(prepare(true).Hashed, 3u) << "a damaged index";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Same size, other content; one edited in place with its time set back,
  // one replaced by another file.
  const auto mtime = fs::last_write_time(dir / "a");
  WriteFile(dir / "a", "CONTENT OF A");
  // Size and modification time now equal those of the old file, so the index must notice the edit
  // by something other than these two.
  fs::last_write_time(dir / "a", mtime);
  WriteFile(dir / "b.new", "CONTENT OF B");
  fs::last_write_time(dir / "b.new", fs::last_write_time(dir / "b"));
  // Renaming keeps the modification time that was just copied from b, so b too looks unchanged by
  // size and time.
  fs::rename(dir / "b.new", dir / "b");
  const PreparedFiles changed = prepare(true);
  EXPECT_EQ(changed.Files, 2u);
  // Only a and b are hashed; c is still covered by the index. Both are found wrong, and the run
  // fetches them again, which the last check confirms.
  EXPECT_EQ(changed.Hashed, 2u);
  for (const auto& [name, content] : files) EXPECT_EQ(ReadFile(dir / name), content) << name;
}

// Entries not older than the index are hashed again; once found right, the
// index is written anew, so they are not hashed on every run after.
TEST(DownloadScheduler, AnIndexWithRacyEntriesIsWrittenAgain) {
  const Files files = {{"a", "content of a"}, {"b", "content of b"}};
  FileServer server(files);
  TempDir dir;
  for (const auto& [name, content] : files) WriteFile(dir / name, content);
  const std::string index = (dir / ".index").string();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto prepare = [&] {
    DownloadScheduler sch(Context::Background(), dir.Path().string());
    sch.UseIndex(index, true);
    for (const auto& [name, content] : files)
      EXPECT_TRUE(sch.Prepare(Item(server.URL(name), name, Sha1Of(content), 12)));
    const std::size_t hashed = sch.WaitPrepared().Hashed;
    EXPECT_TRUE(sch.DownloadAll(2));
    return hashed;
  };

  EXPECT_EQ(prepare(), 2u) << "no index yet";
  // As if the index had been written in the same clock tick as the files.
  fs::last_write_time(index, fs::last_write_time(dir / "a") - std::chrono::seconds(1));
  EXPECT_EQ(prepare(), 2u) << "racy entries are not trusted";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The second run found both files right and replaced the index, whose new time is later than
  // both files, so nothing is left to hash.
  EXPECT_EQ(prepare(), 0u) << "the index was written again";
}

}  // namespace
}  // namespace orvane::net
