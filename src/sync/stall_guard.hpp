// A limit on how long a sync stream may go quiet. A file or patch streams for
// as long as it needs, but a receive that has waited the whole limit without a
// chunk ends the call, so a sync service that stops sending mid-stream cannot
// hang a preparation or an update forever.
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

namespace orvane::sync {

// How long a stream may stay silent while the launcher waits for it.
inline constexpr std::chrono::milliseconds kStreamStallLimit = std::chrono::seconds(15);

// Carried by the error of a stream that stayed silent for `limit`.
struct StreamStalled {
  std::chrono::milliseconds limit;
};

// "the sync service sent nothing for 15s" (or "…for 300ms").
Error StalledError(std::chrono::milliseconds limit);

// "15s" or "300ms".
std::string DurationText(std::chrono::milliseconds d);

class StallGuard final : public FileDataClientStream {
 public:
  // `call` is the context the stream was opened with; it is cancelled (which
  // ends the call) when a receive waits longer than `limit`.
  StallGuard(orvane::Context call, std::unique_ptr<FileDataClientStream> stream,
             std::chrono::milliseconds limit);
  ~StallGuard() override;
  StallGuard(const StallGuard&) = delete;
  StallGuard& operator=(const StallGuard&) = delete;

  // The stream's next chunk; once the limit has passed without one, the
  // StalledError (on this and every later call).
  Result<std::optional<pb::FileData>> Recv() override;

  Result<Metadata> Header() override { return stream_->Header(); }
  Metadata Trailer() const override { return stream_->Trailer(); }
  orvane::Context Context() const override { return stream_->Context(); }

 private:
  void watch();

  orvane::Context call_;
  std::unique_ptr<FileDataClientStream> stream_;
  std::chrono::milliseconds limit_;
  std::mutex mu_;
  // A plain condition variable and flag, not a jthread's stop token:
  // mingw-w64's libstdc++ can lose the wakeup that ends a stop callback, and
  // the guard's end then waits forever.
  std::condition_variable wake_;
  bool ending_ = false;
  bool waiting_ = false;  // a receive is waiting for the stream
  std::uint64_t receives_ = 0;
  std::chrono::steady_clock::time_point since_;  // when the latest receive began
  bool stalled_ = false;
  std::thread watchdog_;  // last: started after the rest
};

}  // namespace orvane::sync
