/*
 * Runs an operation in a loop with a fixed sleep after each failure, and provides the stoppable
 * wait that RetryWithBackoff calls between its own runs.
 */
#include "net/retry.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace orvane::net {

Result<> TryUntilDone(const Context& ctx, int repeats, const Operation& operation) {
  std::optional<Error> last;
  for (int attempt = 0; attempt <= repeats; ++attempt) {
    if (auto deadline = ctx.Deadline(); deadline && Context::Clock::now() > *deadline)
      return Fail("time outed after {} attempt", attempt);
    auto result = operation(ctx);
    if (result) return {};
    last = std::move(result.error());
    std::this_thread::sleep_for(kRetryPause);
  }
  // With a negative `repeats` the loop body never runs, so there is no error to wrap yet.
  if (!last) last = Error("no attempt made");
  return Fail(Wrap(*last, "{} attempts failed: {}", repeats, *last));
}

bool PauseWithin(const Context& ctx, std::chrono::milliseconds pause) {
  const auto until = Context::Clock::now() + pause;
  // A pause that would outlast the deadline is refused at once, not waited out in part.
  if (const auto deadline = ctx.Deadline(); deadline && *deadline < until) return false;
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  const auto stop = ctx.StopToken();
  // The predicate stays false and nothing notifies `cv`, so only `until` or a stop request ends
  // the wait.
  cv.wait_until(lock, stop, until, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace orvane::net
