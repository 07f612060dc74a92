/*
 * Starts from the production build record and replaces just those fields for which the build
 * defines a macro, each independently of the others.
 */
#include "shell/browser/build_info.hpp"

namespace orvane::shell::browser {

app::Settings::Build ThisBuild() {
  app::Settings::Build build = app::Settings::Production().build;
#ifdef BROWSER_BUILD_VERSION
  build.version = BROWSER_BUILD_VERSION;
#endif
#ifdef BROWSER_BUILD_TYPE
  build.type = BROWSER_BUILD_TYPE;
#endif
#ifdef BROWSER_UPDATE_PUBLIC_KEY
  build.updatePublicKey = BROWSER_UPDATE_PUBLIC_KEY;
#endif
  return build;
}

}  // namespace orvane::shell::browser
