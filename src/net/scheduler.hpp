// Brings a whole set of files up to date in parallel. Preparing a file tests
// it on disk (hashing runs on every core, in the background; with an index, a
// file unchanged since it was last found right is not read); only missing or
// wrong files become tasks. DownloadAll then fetches the tasks first in, first
// out with n workers, reporting byte progress into the caller's queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/download_info.hpp"
#include "net/verify_index.hpp"
#include "util/channel.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

// Runs on a file's final path after it has been fetched and accepted.
using PostProcess = std::function<void(const std::string& path)>;

struct FailedDownload {
  std::string URL;
  std::string Path;
  Error Err;
};

// Payload of DownloadAll's error: every file that could not be fetched.
struct DownloadFailures {
  std::vector<FailedDownload> Files;
};

// What preparation left to fetch.
struct PreparedFiles {
  std::size_t Files = 0;
  std::int64_t TotalBytes = 0;
  std::size_t Hashed = 0;          // files read to test them (the rest were missing or vouched for)
  std::vector<std::string> Paths;  // of the files left to fetch, in the order prepared
};

class DownloadScheduler {
 public:
  // `ctx` bounds everything the scheduler does; `relativeDir` is the base
  // folder for Prepare.
  DownloadScheduler(const Context& ctx, std::string relativeDir);
  ~DownloadScheduler();
  DownloadScheduler(const DownloadScheduler&) = delete;
  DownloadScheduler& operator=(const DownloadScheduler&) = delete;

  // Keeps a verification index in `file`: unless `trust` is false, files it
  // vouches for are not hashed; after DownloadAll it is replaced by what this
  // run found right. Call before preparing anything. A run that leaves
  // nothing undone marks that beside it (`file` + ".clean"), and a trusting
  // run with nothing to fetch after such a run skips the leftover sweep; an
  // untrusting one always sweeps.
  void UseIndex(std::string file, bool trust);

  // Prepares `info` at relativeDir joined with info.FilePath(). A path that would
  // leave the base folder (SafeJoin) is refused with an error naming it, and
  // nothing is queued; writing it follows no link below the base folder. Before fetching,
  // DownloadAll removes from every base folder the parts older than the scheduler of files it will
  // not fetch.
  Result<> Prepare(const DownloadInfo& info, PostProcess postProcess = nullptr);
  // The same with `base` as the base folder.
  Result<> PrepareAbsolute(const std::string& base, const DownloadInfo& info,
                           PostProcess postProcess = nullptr);
  // Queues the file for testing; it becomes a task when it is missing or its
  // digest is wrong. A zero digest skips the file altogether. Returns at once
  // (once 1024 files wait to be tested, it blocks until half of them are
  // taken) and never fails. No link below `root` is followed when it is written.
  Result<> PrepareDownload(std::string url, std::string root, std::string path,
                           const Sha1Digest& sha1, std::int64_t size, PostProcess postProcess,
                           Downloader downloader);

  // Waits until every file prepared so far has been tested and returns what
  // is left to fetch. DownloadAll does this itself.
  PreparedFiles WaitPrepared();

  // Where progress goes; call before DownloadAll. The queue must outlive
  // DownloadAll; no record is sent to it after DownloadAll has returned.
  void ListenProgress(Channel<Progress>& queue);

  // Fetches every task with `n` workers and returns when all are settled.
  // Each success sends one Progress record (in order, all before returning),
  // so the last record equals TotalBytes exactly when every file succeeded.
  // Fails with a DownloadFailures payload naming each file not fetched
  // (including those left when the context ended). Runs once per scheduler.
  Result<> DownloadAll(int n);

  // Stops a scheduler without running it; pending tests are abandoned.
  void Close();

 private:
  struct Task {
    std::uint64_t seq = 0;
    std::string url;
    std::string root;
    std::string path;
    Sha1Digest sha1{};
    std::int64_t size = 0;
    Downloader downloader;
    PostProcess postProcess;
  };
  enum class Phase { Preparing, Downloading, Finished };

  Result<> prepareUnder(const std::string& base, const DownloadInfo& info, PostProcess postProcess);
  void startTestersLocked();
  void testerLoop();
  // The trusted index's line for a file it vouches for as it is now.
  std::optional<std::string_view> vouchedLine(const Task& task) const;
  // The stamp of a file found right by hashing it (taken before reading), or
  // nothing when it must be fetched; `hashed` counts the files read.
  std::optional<platform::FileStamp> hashedRight(const Task& task, std::size_t& hashed);
  void record(const std::string& path, const Sha1Digest& sha1);
  void saveIndex();
  // The mark of a run that ended leaving no part or temporary of its own.
  std::string cleanMark() const { return indexFile_.empty() ? "" : indexFile_ + ".clean"; }
  void dropCleanMark();
  void stopTesters();
  void workerLoop(int id);
  void download(int id, Task task);

  Context ctx_;
  const std::string relativeDir_;
  const std::filesystem::file_time_type createdAt_;

  std::string indexFile_;  // empty: no index
  bool trust_ = false;
  bool marked_ = false;  // the clean mark is there, left by the last run
  VerifyIndex trusted_;  // read before preparing, then only read
  std::mutex foundMu_;
  IndexLines found_;  // what this run found right

  std::mutex mu_;
  std::condition_variable_any cv_;
  std::condition_variable testerCv_;  // work for an idle tester
  std::condition_variable outboxCv_;  // progress to send, or the last worker retired
  int idleTesters_ = 0;
  int waiters_ = 0;    // in WaitPrepared: testers take short rests too
  bool full_ = false;  // PrepareDownload waits until testers have made room
  Phase phase_ = Phase::Preparing;
  std::uint64_t nextSeq_ = 0;
  std::deque<Task> untested_;             // waiting for a tester
  std::size_t testing_ = 0;               // taken by a tester, not yet settled
  std::map<std::uint64_t, Task> needed_;  // tested and wrong, by order of preparing
  std::deque<Task> tasks_;                // handed out to workers, first in first out
  std::size_t hashed_ = 0;
  std::size_t vouched_ = 0;  // files the index vouched for
  std::int64_t bytes_ = 0;
  std::int64_t totalSize_ = 0;
  std::deque<Progress> outbox_;  // progress records not yet sent
  int workersLeft_ = 0;
  std::vector<FailedDownload> failures_;
  Channel<Progress>* progress_ = nullptr;
  bool stopping_ = false;
  std::vector<std::thread> testers_;      // started with the first file to test
  std::vector<std::string> baseFolders_;  // of Prepare and PrepareAbsolute
};

}  // namespace orvane::net
