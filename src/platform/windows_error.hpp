// Errors of failed Windows calls, for the Windows implementations alone.
#pragma once

#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// "<op> <subject>: <the system's text for code>", carrying the code as a
// SystemCode, and NotFound when nothing is at the path.
Error WindowsError(std::string_view op, std::string_view subject, unsigned long code);
// The same for the calling thread's last error.
Error LastWindowsError(std::string_view op, std::string_view subject);

}  // namespace orvane::platform
