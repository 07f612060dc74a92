// The running system's version, as version profiles' rules test it, and its
// processor.
#pragma once

#include <string>

namespace orvane::platform {

// The kernel release on POSIX systems ("6.1.0-13-amd64"), "major.minor" on
// Windows ("10.0"); empty when unknown.
std::string OsVersion();

// The machine's processor as the launcher names it: "amd64", "arm64", else
// the system's own name for it; "unknown" when the system does not say.
std::string MachineArchitecture();

}  // namespace orvane::platform
