/*
 * Guards a Java runtime with one lock file: running games share it, and whoever wants to replace
 * files probes it exclusively.
 */
#include "game/runtime/in_use.hpp"

#include <chrono>
#include <thread>

namespace orvane::runtime {

Result<RuntimeInUse> RuntimeInUse::Hold(const std::string& lockFile) {
  if (lockFile.empty()) return RuntimeInUse(std::nullopt);
  auto held = platform::FileLock::Hold(lockFile, platform::FileLock::Kind::Shared);
  if (!held) return Fail(held.error());
  return RuntimeInUse(std::move(*held));
}

Result<> CheckNotInUse(const std::string& lockFile, const std::string& component) {
  // 40 tries with 5 ms pauses wait about 200 ms in all.
  constexpr int kTries = 40;
  constexpr auto kPause = std::chrono::milliseconds(5);
  for (int i = 0; i < kTries; ++i) {
    auto held = platform::FileLock::TryHold(lockFile, platform::FileLock::Kind::Exclusive);
    if (!held) return Fail(held.error());
    // The probe's lock ends with this return, so success describes only that moment and reserves
    // nothing.
    if (*held) return {};
    std::this_thread::sleep_for(kPause);
  }
  return Fail("the Java runtime {} is in use by a running game; close the game to repair it",
              component);
}

}  // namespace orvane::runtime
