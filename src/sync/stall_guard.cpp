/*
 * Runs each receive on the caller's thread while a watchdog thread times it. Recv records the
 * start under mu_ and wakes the watchdog; when the limit passes first, the watchdog cancels the
 * call's context, which makes the blocked receive return.
 */
#include "sync/stall_guard.hpp"

#include <string>

namespace orvane::sync {

std::string DurationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  return fmt::format("{}ms", d.count());
}

Error StalledError(std::chrono::milliseconds limit) {
  return Errorf("the sync service sent nothing for {}", DurationText(limit))
      .With(StreamStalled{limit});
}

StallGuard::StallGuard(orvane::Context call, std::unique_ptr<FileDataClientStream> stream,
                       std::chrono::milliseconds limit)
    : call_(std::move(call)), stream_(std::move(stream)), limit_(limit) {
  watchdog_ = std::thread([this] { watch(); });
}

StallGuard::~StallGuard() {
  {
    std::lock_guard lock(mu_);
    ending_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
}

void StallGuard::watch() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return waiting_ || ending_; });
    if (ending_) return;
    // The counter tells receives apart: if one ends at 14 s and the next starts before this thread
    // wakes, waiting_ is true again, and without the counter the old 15 s deadline would end the
    // new receive.
    const std::uint64_t receive = receives_;
    const bool answered = wake_.wait_until(
        lock, since_ + limit_, [&] { return ending_ || !waiting_ || receives_ != receive; });
    if (ending_) return;
    if (!answered) {
      stalled_ = true;
      // Ends the call: the waiting receive returns with the call's end.
      call_.Cancel();
      return;
    }
  }
}

Result<std::optional<pb::FileData>> StallGuard::Recv() {
  {
    std::lock_guard lock(mu_);
    if (stalled_) return Fail(StalledError(limit_));
    waiting_ = true;
    ++receives_;
    since_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
  auto chunk = stream_->Recv();
  {
    std::lock_guard lock(mu_);
    waiting_ = false;
    // Also drops a chunk that arrived just as the limit passed, since the call is already
    // cancelled.
    if (stalled_) return Fail(StalledError(limit_));
  }
  wake_.notify_all();
  return chunk;
}

}  // namespace orvane::sync
