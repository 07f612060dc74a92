// What the build says about one browser launcher executable: its version, its
// build type and the key its updates must be signed with. The only object
// compiled per executable, so a launcher built as another version (the update
// tests' newer release) shares every other object with orvane-browser.
#pragma once

#include "app/settings.hpp"

namespace orvane::shell::browser {

// The build's own record unless this executable was built as another release.
app::Settings::Build ThisBuild();

}  // namespace orvane::shell::browser
