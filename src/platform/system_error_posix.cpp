/*
 * Follows the error's chain of causes until a code means a full disk or quota.
 */
#include <cerrno>

#include "platform/system_error.hpp"

namespace orvane::platform {

bool IsDiskFull(const Error& error) {
  for (const Error* e = &error; e != nullptr; e = e->Cause()) {
    const auto* system = e->Find<SystemCode>();
    if (system == nullptr) continue;
    // Maps a system-category errno to its generic condition, so both categories compare alike.
    const auto condition = system->code.default_error_condition();
    if (condition.category() != std::generic_category()) continue;
    if (condition.value() == ENOSPC || condition.value() == EDQUOT) return true;
  }
  return false;
}

}  // namespace orvane::platform
