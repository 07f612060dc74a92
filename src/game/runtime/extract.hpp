// The Java runtime the launcher provides itself: kept under the user's cache
// folder, downloaded and unpacked on first use.
#pragma once

#include <string>

#include "game/runtime/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

struct JavaRuntime {
  std::string home;  // for JAVA_HOME
  std::string java;  // the java program
};

// The runtime's folders for the traits' platform under `cacheDir`:
// <cache>/<appFolder>/jre/jdk-17.0.3+7-jre and its java program.
struct RuntimePaths {
  std::string root;
  std::string home;
  std::string java;
};
RuntimePaths LocateRuntime(const std::string& cacheDir, const std::string& appFolder,
                           const platform::PlatformTraits& traits);

// Returns the runtime in the launcher's folder `appFolder` of the user cache,
// fetching and unpacking it first when its java program is missing. The
// archive streams into a temporary file beside the runtime (refused beyond the
// settings' size limit) and its SHA-256 is checked before anything is
// unpacked; it is unpacked into a temporary folder and renamed into place when
// complete, so a present java program always means a complete runtime. The
// download gives up after 15 seconds without a byte; `ctx` ends it early.
Result<JavaRuntime> Extract(const Context& ctx, const std::string& appFolder,
                            const RuntimeSettings& settings);

}  // namespace orvane::runtime
