// A limit on how long the update stream may go quiet. The patch streams for as
// long as it needs, but a receive that has waited the whole limit without a
// chunk ends the call, so a sync service that stops sending mid-stream cannot
// hang the update (and the page call behind it) forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "sync/client.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

// How long the update stream may stay silent while the launcher waits for it.
inline constexpr std::chrono::milliseconds kUpdateStallLimit = std::chrono::seconds(15);

// Carried by the error of a stream that stayed silent for `limit`.
struct StreamStalled {
  std::chrono::milliseconds limit;
};

// "the sync service sent nothing for 15s" (or "…for 300ms").
Error StalledError(std::chrono::milliseconds limit);

class stallGuard final : public FileDataStream {
 public:
  // `call` is the context the stream was opened with; it is cancelled (which
  // ends the call) when a receive waits longer than `limit`.
  stallGuard(Context call, std::unique_ptr<FileDataClientStream> stream,
             std::chrono::milliseconds limit);
  ~stallGuard() override = default;
  stallGuard(const stallGuard&) = delete;
  stallGuard& operator=(const stallGuard&) = delete;

  // The stream's next chunk; once the limit has passed without one, the
  // StalledError (on this and every later call).
  Result<std::optional<pb::FileData>> Recv() override;

 private:
  void watch(std::stop_token stop);

  Context call_;
  std::unique_ptr<FileDataClientStream> stream_;
  std::chrono::milliseconds limit_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  bool waiting_ = false;  // a receive is waiting for the stream
  std::uint64_t receives_ = 0;
  std::chrono::steady_clock::time_point since_;  // when the latest receive began
  bool stalled_ = false;
  std::jthread watchdog_;  // last: stopped and joined before the rest goes
};

}  // namespace orvane::sync::update
