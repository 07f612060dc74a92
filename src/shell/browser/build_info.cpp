#include "shell/browser/build_info.hpp"

// The build's settings unless this executable was built as another release.
#ifndef BROWSER_BUILD_VERSION
#define BROWSER_BUILD_VERSION ORVANE_VERSION
#endif
#ifndef BROWSER_BUILD_TYPE
#define BROWSER_BUILD_TYPE ORVANE_BUILD_TYPE_TEXT
#endif
#ifndef BROWSER_UPDATE_PUBLIC_KEY
#define BROWSER_UPDATE_PUBLIC_KEY ORVANE_UPDATE_PUBLIC_KEY
#endif

namespace orvane::shell::browser {

BuildInfo ThisBuild() {
  return {BROWSER_BUILD_VERSION, BROWSER_BUILD_TYPE, BROWSER_UPDATE_PUBLIC_KEY};
}

}  // namespace orvane::shell::browser
