// Ending the launcher's own process at once.
#pragma once

namespace orvane::platform {

// Ends the process with `status` without running destructors or exit
// handlers and without waiting for its other threads: what is left of their
// work (a game's wait, a download) ends with it. Flush what must be kept
// first.
[[noreturn]] void EndProcessNow(int status);

}  // namespace orvane::platform
