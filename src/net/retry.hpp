// A bounded retry: a first run and up to `repeats` more, 50 ms apart.
#pragma once

#include <chrono>
#include <functional>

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

}  // namespace orvane::net
