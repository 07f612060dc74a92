// Handing a web address to the user's browser (Windows: the program the
// system has for the address's scheme).
#pragma once

#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// Opens `address` when it is an http or https address; anything else (a file,
// a program, another scheme's handler) is refused, as the system would start
// whatever is registered for it.
Result<> OpenInSystemBrowser(std::string_view address);

// Opens one of the launcher's own files or folders, named by its file://
// address, with the program the desktop has for it (a run log, the logs
// folder). Any other address is refused.
Result<> OpenLauncherFile(std::string_view fileAddress);

}  // namespace orvane::platform
