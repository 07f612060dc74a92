#include "net/scheduler.hpp"

#include <algorithm>

#include "net/download.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// Files waiting to be tested before PrepareDownload makes its caller wait.
constexpr std::size_t kPrepareRoom = 1024;

}  // namespace

DownloadScheduler::DownloadScheduler(const Context& ctx, std::string relativeDir)
    : ctx_(ctx.WithCancel()), relativeDir_(std::move(relativeDir)) {}

DownloadScheduler::~DownloadScheduler() {
  Close();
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
  const auto path = platform::SafeJoin(base, info.FilePath());
  if (!path) return Fail(path.error());
  return PrepareDownload(info.FileURL(), path->string(), info.FileSha1(), info.FileSize(),
                         std::move(postProcess), info.GetDownloader(ctx_));
}

Result<> DownloadScheduler::PrepareDownload(const std::string& url, const std::string& path,
                                            const Sha1Digest& sha1, std::int64_t size,
                                            PostProcess postProcess, Downloader downloader) {
  if (IsZero(sha1)) {
    log::Info("[DownloadScheduler] SKIP: {}", path);
    return {};
  }
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] {
    return untested_.size() < kPrepareRoom || stopping_ || phase_ != Phase::Preparing;
  });
  // Files prepared once downloading has begun are not run.
  if (stopping_ || phase_ != Phase::Preparing) return {};
  Task task;
  task.seq = nextSeq_++;
  task.url = url;
  task.path = path;
  task.sha1 = sha1;
  task.size = size;
  task.downloader = std::move(downloader);
  task.postProcess = std::move(postProcess);
  untested_.push_back(std::move(task));
  startTestersLocked();
  cv_.notify_all();
  return {};
}

void DownloadScheduler::startTestersLocked() {
  if (!testers_.empty() || stopping_) return;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) testers_.emplace_back([this] { testerLoop(); });
}

// Tests prepared files on disk, several at once. A file that is missing or
// wrong becomes a task, kept in the order it was prepared.
void DownloadScheduler::testerLoop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !untested_.empty(); });
    if (stopping_) return;
    Task task = std::move(untested_.front());
    untested_.pop_front();
    ++testing_;
    cv_.notify_all();
    lock.unlock();

    bool needed = true;
    if (!ctx_.Done()) {
      std::int64_t found = 0;
      if (verify(task.path, &found, task.sha1)) {
        needed = false;
      } else if (found == -1) {
        log::Debug("[DownloadScheduler] {}: doesn't exists", task.path);
      } else if (found != task.size) {
        log::Warning("[DownloadScheduler] {}: size doesn't match ({} != {})", task.path, task.size,
                     found);
      }
    }

    lock.lock();
    --testing_;
    if (needed) {
      totalSize_ += task.size;
      const std::uint64_t seq = task.seq;
      needed_.emplace(seq, std::move(task));
    }
    cv_.notify_all();
  }
}

void DownloadScheduler::stopTesters() {
  std::vector<std::thread> testers;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    testers.swap(testers_);
  }
  cv_.notify_all();
  for (auto& t : testers) t.join();
}

PreparedFiles DownloadScheduler::WaitPrepared() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, ctx_.StopToken(),
           [&] { return stopping_ || (untested_.empty() && testing_ == 0); });
  return PreparedFiles{needed_.size() + tasks_.size(), totalSize_};
}

void DownloadScheduler::ListenProgress(Channel<Progress>& queue) {
  std::lock_guard lock(mu_);
  progress_ = &queue;
}

Result<> DownloadScheduler::DownloadAll(int n) {
  std::size_t taskCount = 0;
  {
    std::unique_lock lock(mu_);
    if (phase_ != Phase::Preparing) {
      log::Warning("Downloading is already finished");
      return {};
    }
    phase_ = Phase::Downloading;
    cv_.wait(lock, ctx_.StopToken(), [&] { return untested_.empty() && testing_ == 0; });
    for (auto& [seq, task] : needed_) tasks_.push_back(std::move(task));
    needed_.clear();
    // Files the context's end left untested count as not fetched.
    for (auto& task : untested_) tasks_.push_back(std::move(task));
    untested_.clear();
    taskCount = tasks_.size();
    workersLeft_ = std::max(n, 0);
  }

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int id = 0; id < n; ++id) workers.emplace_back([this, id] { workerLoop(id); });

  // This thread sends every progress record, in the order the successes were
  // counted, until the last worker has retired.
  for (;;) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !outbox_.empty() || workersLeft_ == 0; });
    if (outbox_.empty()) break;
    const Progress record = outbox_.front();
    outbox_.pop_front();
    Channel<Progress>* queue = progress_;
    lock.unlock();
    if (queue != nullptr) queue->Send(record, ctx_.StopToken());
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
        cv_.notify_all();
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    download(id, std::move(task));
  }
}

void DownloadScheduler::download(int id, Task task) {
  auto fetched = DownloadWithValidation(ctx_, task.url, task.path, {}, task.downloader, task.sha1);
  if (!fetched) {
    log::Error("[WORKER#{}] {} has not been downloaded: {}", id, task.url, fetched.error());
    std::lock_guard lock(mu_);
    failures_.push_back({task.url, task.path, std::move(fetched.error())});
    return;
  }
  log::Info("[WORKER#{}] {}: done. {} bytes", id, task.url, task.size);
  if (task.postProcess) task.postProcess(task.path);
  std::lock_guard lock(mu_);
  bytes_ += task.size;
  outbox_.push_back(Progress{bytes_, totalSize_});
  cv_.notify_all();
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
