// Waiting in a test for something another thread or process does, instead of
// sleeping for a time that is usually enough.
#pragma once

#include <chrono>
#include <thread>

namespace orvane::test {

// Whether `condition` holds before `limit` has passed; checked every few
// milliseconds, so a test that fails does so at the limit, not at ctest's.
template <class F>
bool Eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orvane::test
