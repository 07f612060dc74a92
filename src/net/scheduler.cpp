#include "net/scheduler.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "net/download.hpp"
#include "net/leftover_sweep.hpp"
#include "net/retry.hpp"
#include "platform/atomic_file.hpp"
#include "platform/beneath.hpp"
#include "platform/file_stamp.hpp"
#include "platform/file_system.hpp"
#include "platform/machine_memory.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// Files waiting to be tested before PrepareDownload makes its caller wait,
// until testers have taken half of them.
constexpr std::size_t kPrepareRoom = 1024;
// Files a tester takes at once, and what it is woken for: fewer hand-offs,
// each a lock and a wake-up.
constexpr std::size_t kTestBatch = 32;
// How long progress records gather before they are sent on: far below what a
// player could see, far above the time between two small files.
constexpr std::chrono::milliseconds kProgressGathering{5};

}  // namespace

DownloadScheduler::DownloadScheduler(const Context& ctx, std::string relativeDir)
    : ctx_(ctx.WithCancel()),
      relativeDir_(std::move(relativeDir)),
      createdAt_(std::filesystem::file_time_type::clock::now()) {}

DownloadScheduler::~DownloadScheduler() {
  Close();
}

void DownloadScheduler::UseIndex(std::string file, bool trust) {
  if (trust) trusted_ = VerifyIndex::Load(file);
  indexFile_ = std::move(file);
  trust_ = trust;
}

Result<> DownloadScheduler::Prepare(const DownloadInfo& info, PostProcess postProcess) {
  return prepareUnder(relativeDir_, info, std::move(postProcess));
}

Result<> DownloadScheduler::PrepareAbsolute(const std::string& base, const DownloadInfo& info,
                                            PostProcess postProcess) {
  return prepareUnder(base, info, std::move(postProcess));
}

Result<> DownloadScheduler::prepareUnder(const std::string& base, const DownloadInfo& info,
                                         PostProcess postProcess) {
  auto path = platform::SafeJoinText(base, info.FilePath());
  if (!path) return Fail(path.error());
  {
    std::lock_guard lock(mu_);
    if (phase_ == Phase::Preparing &&
        std::find(baseFolders_.begin(), baseFolders_.end(), base) == baseFolders_.end())
      baseFolders_.push_back(base);
  }
  return PrepareDownload(info.FileURL(), base, std::move(*path), info.FileSha1(), info.FileSize(),
                         std::move(postProcess), info.GetDownloader(ctx_));
}

Result<> DownloadScheduler::PrepareDownload(std::string url, std::string root, std::string path,
                                            const Sha1Digest& sha1, std::int64_t size,
                                            PostProcess postProcess, Downloader downloader) {
  if (IsZero(sha1)) {
    log::Info("[DownloadScheduler] SKIP: {}", path);
    return {};
  }
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !full_ || stopping_ || phase_ != Phase::Preparing; });
  // Files prepared once downloading has begun are not run.
  if (stopping_ || phase_ != Phase::Preparing) return {};
  Task task;
  task.seq = nextSeq_++;
  task.url = std::move(url);
  task.root = std::move(root);
  task.path = std::move(path);
  task.sha1 = sha1;
  task.size = size;
  task.downloader = std::move(downloader);
  task.postProcess = std::move(postProcess);
  untested_.push_back(std::move(task));
  if (untested_.size() >= kPrepareRoom) full_ = true;
  startTestersLocked();
  // A short rest waits for WaitPrepared or DownloadAll, which wake the testers for it.
  if (idleTesters_ > 0 && untested_.size() % kTestBatch == 0) testerCv_.notify_one();
  return {};
}

void DownloadScheduler::startTestersLocked() {
  if (!testers_.empty() || stopping_) return;
  // One per core the process may use: more only take turns on the same cores.
  const unsigned count = platform::UsableCores();
  for (unsigned i = 0; i < count; ++i) testers_.emplace_back([this] { testerLoop(); });
}

// Tests prepared files on disk, several at once. A file that is missing or
// wrong becomes a task, kept in the order it was prepared.
void DownloadScheduler::testerLoop() {
  std::vector<Task> batch;
  std::vector<Task> wrong;
  IndexLines right;
  std::unique_lock lock(mu_);
  for (;;) {
    ++idleTesters_;
    testerCv_.wait(lock, [&] {
      return stopping_ || untested_.size() >= kTestBatch ||
             (!untested_.empty() && (waiters_ > 0 || phase_ != Phase::Preparing));
    });
    --idleTesters_;
    if (stopping_) return;
    // A fair share, so that every tester has work while many files wait.
    const std::size_t share = std::clamp<std::size_t>(
        untested_.size() / std::max<std::size_t>(1, testers_.size()), 1, kTestBatch);
    for (std::size_t i = 0; i < share && !untested_.empty(); ++i) {
      batch.push_back(std::move(untested_.front()));
      untested_.pop_front();
    }
    testing_ += batch.size();
    const bool roomMade = full_ && untested_.size() <= kPrepareRoom / 2;
    if (roomMade) full_ = false;
    lock.unlock();
    if (roomMade) cv_.notify_all();

    std::size_t hashed = 0, vouched = 0;
    for (auto& task : batch) {
      if (ctx_.Done()) {
        wrong.push_back(std::move(task));
      } else if (const auto line = vouchedLine(task)) {
        ++vouched;
        // The index's line still says it all: nothing to format again.
        if (!indexFile_.empty()) right.AddVouched(*line);
      } else if (const auto stamp = hashedRight(task, hashed)) {
        if (!indexFile_.empty()) right.Add(task.path, *stamp, task.sha1);
      } else {
        wrong.push_back(std::move(task));
      }
    }
    if (right.Files() > 0) {
      std::lock_guard foundLock(foundMu_);
      found_.Take(right);
    }
    const std::size_t tested = batch.size();
    // Freed before taking the lock the preparing thread waits for.
    batch.clear();

    lock.lock();
    hashed_ += hashed;
    vouched_ += vouched;
    testing_ -= tested;
    for (auto& task : wrong) {
      totalSize_ += task.size;
      const std::uint64_t seq = task.seq;
      needed_.emplace(seq, std::move(task));
    }
    wrong.clear();
    if (untested_.empty() && testing_ == 0) cv_.notify_all();
  }
}

std::optional<std::string_view> DownloadScheduler::vouchedLine(const Task& task) const {
  // A stat is worth it only for a file the index knows; any other is read at once.
  if (!trusted_.Knows(task.path)) return std::nullopt;
  auto stamp = platform::StatFile(task.path);
  if (!stamp) return std::nullopt;
  return trusted_.Vouches(task.path, *stamp, task.sha1);
}

std::optional<platform::FileStamp> DownloadScheduler::hashedRight(const Task& task,
                                                                  std::size_t& hashed) {
  auto file = HashFile(task.path);
  if (!file) {
    // A file that is not there yet is the normal case of a first install.
    if (file.error().Is<platform::NotFound>()) {
      log::Debug("[DownloadScheduler] {}: doesn't exist", task.path);
    } else {
      ++hashed;
      log::Error("unable to read file: {}", file.error());
    }
    return std::nullopt;
  }
  ++hashed;
  if (file->digest == task.sha1) return file->stamp;
  if (file->bytes != task.size)
    log::Warning("[DownloadScheduler] {}: size doesn't match ({} != {})", task.path, task.size,
                 file->bytes);
  return std::nullopt;
}

void DownloadScheduler::record(const std::string& path, const Sha1Digest& sha1) {
  if (indexFile_.empty()) return;
  auto stamp = platform::StatFile(path);
  if (!stamp) return;
  std::lock_guard lock(foundMu_);
  found_.Add(path, *stamp, sha1);
}

void DownloadScheduler::saveIndex() {
  if (indexFile_.empty()) return;
  std::size_t vouched = 0;
  {
    std::lock_guard lock(mu_);
    vouched = vouched_;
  }
  std::lock_guard lock(foundMu_);
  // Nothing changed when the index vouched for every file found right and
  // for nothing else: rewriting it would cost more than all the rest of such
  // a run.
  if (found_.Files() == vouched && vouched == trusted_.Size()) return;
  // Its temporary could be left over.
  dropCleanMark();
  const auto folder = std::filesystem::path(indexFile_).parent_path();
  if (auto made = platform::MakeDirs(folder); !made) {
    log::Warning("unable to save the verification index: {}", made.error());
    return;
  }
  if (auto saved = std::move(found_).Save(indexFile_); !saved)
    log::Warning("unable to save the verification index: {}", saved.error());
}

void DownloadScheduler::dropCleanMark() {
  if (!marked_) return;
  marked_ = false;
  const std::filesystem::path mark = platform::PathFromUtf8(cleanMark());
  if (auto removed = platform::RemoveBeneath(mark.parent_path(), mark);
      !removed && !removed.error().Is<platform::NotFound>())
    log::Warning("unable to remove {}: {}", mark.string(), removed.error());
}

void DownloadScheduler::stopTesters() {
  std::vector<std::thread> testers;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    testers.swap(testers_);
  }
  cv_.notify_all();
  testerCv_.notify_all();
  for (auto& t : testers) t.join();
}

PreparedFiles DownloadScheduler::WaitPrepared() {
  std::unique_lock lock(mu_);
  ++waiters_;
  testerCv_.notify_all();
  cv_.wait(lock, ctx_.StopToken(),
           [&] { return stopping_ || (untested_.empty() && testing_ == 0); });
  --waiters_;
  PreparedFiles out{needed_.size() + tasks_.size(), totalSize_, hashed_, {}};
  for (const auto& [seq, task] : needed_) out.Paths.push_back(task.path);
  for (const auto& task : tasks_) out.Paths.push_back(task.path);
  return out;
}

void DownloadScheduler::ListenProgress(Channel<Progress>& queue) {
  std::lock_guard lock(mu_);
  progress_ = &queue;
}

Result<> DownloadScheduler::DownloadAll(int n) {
  std::size_t taskCount = 0;
  std::unordered_set<std::string> fetching;
  {
    std::unique_lock lock(mu_);
    if (phase_ != Phase::Preparing) {
      log::Warning("Downloading is already finished");
      return {};
    }
    phase_ = Phase::Downloading;
    testerCv_.notify_all();
    cv_.wait(lock, ctx_.StopToken(), [&] { return untested_.empty() && testing_ == 0; });
    for (auto& [seq, task] : needed_) tasks_.push_back(std::move(task));
    needed_.clear();
    // Files the context's end left untested count as not fetched.
    for (auto& task : untested_) tasks_.push_back(std::move(task));
    untested_.clear();
    taskCount = tasks_.size();
    for (const auto& task : tasks_)
      fetching.insert(std::filesystem::path(task.path).lexically_normal().string());
    // No more workers than tasks: threads with nothing to do still cost.
    n = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), taskCount));
    log::Debug("[DownloadScheduler] {} files tested, {} of them hashed; {} to fetch", nextSeq_,
               hashed_, taskCount);
    workersLeft_ = std::max(n, 0);
  }
  // A part of a file about to be fetched may be resumed; any other is a
  // leftover, as is a temporary of a replacement, the index's included.
  // Files written since the scheduler began are not this run's to judge.
  // Nothing is left over when the last run left the clean mark and this one
  // writes no part: the mark goes before any is written, and comes back only
  // when a run ends with nothing undone.
  marked_ = trust_ && !indexFile_.empty() && platform::StatFile(cleanMark()).has_value();
  if (!marked_ || taskCount > 0) {
    dropCleanMark();
    auto swept = baseFolders_;
    if (!indexFile_.empty())
      swept.push_back(std::filesystem::path(indexFile_).parent_path().string());
    SweepLeftovers(swept, fetching, createdAt_);
  }

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int id = 0; id < n; ++id) workers.emplace_back([this, id] { workerLoop(id); });

  // This thread sends every progress record, in the order the successes were
  // counted, until the last worker has retired. It takes all that wait at
  // once and then lets records gather for a moment: one wake-up (here and at
  // the reader) for many files, not one each.
  std::deque<Progress> sending;
  for (;;) {
    Channel<Progress>* queue = nullptr;
    {
      std::unique_lock lock(mu_);
      outboxCv_.wait(lock, [&] { return !outbox_.empty() || workersLeft_ == 0; });
      if (outbox_.empty()) break;
      sending.swap(outbox_);
      queue = progress_;
    }
    if (queue != nullptr)
      for (const auto& record : sending) queue->Send(record, ctx_.StopToken());
    sending.clear();
    PauseWithin(ctx_, kProgressGathering);
  }
  for (auto& w : workers) w.join();

  std::vector<FailedDownload> failures;
  {
    std::lock_guard lock(mu_);
    for (auto& task : tasks_) {
      auto ended = ctx_.Err();
      Error why = ended ? Error("no worker to download it") : ended.error();
      failures_.push_back({task.url, task.path, std::move(why)});
    }
    tasks_.clear();
    failures.swap(failures_);
    phase_ = Phase::Finished;
  }
  ctx_.Cancel();
  stopTesters();
  saveIndex();
  // Both are done with; the launcher keeps its scheduler while it runs.
  trusted_ = VerifyIndex();
  found_ = IndexLines();
  if (failures.empty() && !marked_ && !indexFile_.empty()) {
    // Only a hint: a mark a crash cut short is simply not there.
    if (auto marked =
            platform::ReplaceFileAtomically(cleanMark(), "", 0644, platform::Durability::Unsynced);
        !marked)
      log::Warning("unable to mark the run as clean: {}", marked.error());
  }
  log::Info("Downloading is successfully finished");

  if (failures.empty()) return {};
  Error summary = Errorf("{} of {} files have not been downloaded; first: {}", failures.size(),
                         taskCount, failures.front().Err);
  return Fail(std::move(summary).With(DownloadFailures{std::move(failures)}));
}

void DownloadScheduler::workerLoop(int id) {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mu_);
      if (tasks_.empty() || ctx_.Done()) {
        --workersLeft_;
        outboxCv_.notify_one();
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    download(id, std::move(task));
  }
}

void DownloadScheduler::download(int id, Task task) {
  auto fetched = Refetch(ctx_, task.url, platform::PathBeneath(task.root, task.path), task.sha1,
                         task.size, task.downloader);
  if (!fetched) {
    log::Error("[WORKER#{}] {} has not been downloaded: {}", id, task.url, fetched.error());
    std::lock_guard lock(mu_);
    failures_.push_back({task.url, task.path, std::move(fetched.error())});
    return;
  }
  log::Info("[WORKER#{}] {}: done. {} bytes", id, task.url, task.size);
  record(task.path, task.sha1);
  if (task.postProcess) task.postProcess(task.path);
  std::lock_guard lock(mu_);
  bytes_ += task.size;
  outbox_.push_back(Progress{bytes_, totalSize_});
  outboxCv_.notify_one();
}

void DownloadScheduler::Close() {
  {
    std::lock_guard lock(mu_);
    if (phase_ == Phase::Preparing) phase_ = Phase::Finished;
  }
  cv_.notify_all();
  ctx_.Cancel();
  stopTesters();
}

}  // namespace orvane::net
