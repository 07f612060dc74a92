#include <windows.h>

#include <system_error>

#include "platform/windows_error.hpp"

namespace orvane::platform {

Error WindowsError(std::string_view op, std::string_view subject, unsigned long code) {
  const std::error_code error(static_cast<int>(code), std::system_category());
  if (subject.empty()) return Errorf("{}: {}", op, error.message());
  return Errorf("{} {}: {}", op, subject, error.message());
}

Error LastWindowsError(std::string_view op, std::string_view subject) {
  return WindowsError(op, subject, ::GetLastError());
}

}  // namespace orvane::platform
