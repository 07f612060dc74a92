// What the build says about one browser launcher executable: its version, its
// build type and the key its updates must be signed with. The only object
// compiled per executable, so a launcher built as another version (the update
// tests' newer release) shares every other object with orvane-browser.
#pragma once

#include <string_view>

namespace orvane::shell::browser {

struct BuildInfo {
  std::string_view version;          // "0.1.86"
  std::string_view buildType;        // "production" or "dev"
  std::string_view updatePublicKey;  // blank: updates are applied unsigned
};

BuildInfo ThisBuild();

}  // namespace orvane::shell::browser
