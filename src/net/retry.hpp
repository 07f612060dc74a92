// Bounded retries: a first run and up to `repeats` more, 50 ms apart; or a
// run that is tried again after growing pauses while its failure may pass.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>

#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

inline constexpr std::chrono::milliseconds kRetryPause{50};

using Operation = std::function<Result<>(const Context& ctx)>;

// Runs `operation` until it succeeds, at most `repeats` + 1 times, pausing
// 50 ms after every failed run (the last one too). Only a passed deadline of
// `ctx` stops the loop early ("time outed after N attempt"); a cancelled
// context makes each further run fail on its own. When every run fails the
// error is "<repeats> attempts failed: <last error>".
Result<> TryUntilDone(const Context& ctx, int repeats, const Operation& operation);

// Pauses that double up to 15 s: six runs over about half a minute, long
// enough for a restarting service or a dropped connection to come back.
inline constexpr std::array<std::chrono::milliseconds, 5> kBackoffPauses{
    std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4),
    std::chrono::seconds(8), std::chrono::seconds(15)};

// Waits `pause` unless `ctx` ends first; whether the whole pause passed.
bool PauseWithin(const Context& ctx, std::chrono::milliseconds pause);

// Runs `operation`, and again after each of `pauses` while it fails with an
// error `mayPass` accepts. The last run's result is returned; the end of
// `ctx` during a pause returns the failure seen before it.
template <class T>
Result<T> RetryWithBackoff(const Context& ctx, std::span<const std::chrono::milliseconds> pauses,
                           const std::function<Result<T>(const Context&)>& operation,
                           const std::function<bool(const Error&)>& mayPass) {
  auto result = operation(ctx);
  for (const auto pause : pauses) {
    if (result || !mayPass(result.error()) || !PauseWithin(ctx, pause)) break;
    result = operation(ctx);
  }
  return result;
}

}  // namespace orvane::net
