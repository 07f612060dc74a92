/*
 * Builds Errors from Windows codes through std::system_category, whose texts on Windows are the
 * system's own.
 */
#include <windows.h>

#include <system_error>

#include "platform/system_error.hpp"
#include "platform/windows_error.hpp"

namespace orvane::platform {

Error WindowsError(std::string_view op, std::string_view subject, unsigned long code) {
  Error error =
      SystemError(op, subject, std::error_code(static_cast<int>(code), std::system_category()));
  // A missing last element and a missing folder on the way both count as not found.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    return std::move(error).With(NotFound{});
  return error;
}

Error LastWindowsError(std::string_view op, std::string_view subject) {
  return WindowsError(op, subject, ::GetLastError());
}

}  // namespace orvane::platform
