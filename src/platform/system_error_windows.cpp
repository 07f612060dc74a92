/*
 * Follows the error's chain of causes, testing each attached code for a full disk.
 */
#include <windows.h>

#include <cerrno>

#include "platform/system_error.hpp"

namespace orvane::platform {

bool IsDiskFull(const Error& error) {
  for (const Error* e = &error; e != nullptr; e = e->Cause()) {
    const auto* system = e->Find<SystemCode>();
    if (system == nullptr) continue;
    const auto& code = system->code;
    // Numbers mean different things per category: 28 is ENOSPC as an errno but ERROR_OUT_OF_PAPER
    // as a Windows error.
    if (code.category() == std::system_category() &&
        (code.value() == ERROR_DISK_FULL || code.value() == ERROR_HANDLE_DISK_FULL))
      return true;
    if (code.category() == std::generic_category() && code.value() == ENOSPC) return true;
  }
  return false;
}

}  // namespace orvane::platform
