// The running system's version, as version profiles' rules test it.
#pragma once

#include <string>

namespace orvane::platform {

// The kernel release on POSIX systems ("6.1.0-13-amd64"), "major.minor" on
// Windows ("10.0"); empty when unknown.
std::string OsVersion();

}  // namespace orvane::platform
