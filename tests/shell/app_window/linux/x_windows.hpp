// The top-level windows on the test's X server by name, as a window manager
// sees them (Chromium names its windows in _NET_WM_NAME alone).
#pragma once

#include <string>
#include <vector>

namespace orvane::test {

// The names of the named top-level windows, lowest first.
std::vector<std::string> WindowNamesFromBottom();

// Asks each top-level window named `name` to close (WM_DELETE_WINDOW), as a
// window manager does when its close button is clicked; false when none is.
bool CloseWindowNamed(const std::string& name);

}  // namespace orvane::test
