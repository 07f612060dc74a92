#include "net/retry.hpp"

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
  if (!last) last = Error("no attempt made");
  return Fail(Wrap(*last, "{} attempts failed: {}", repeats, *last));
}

}  // namespace orvane::net
