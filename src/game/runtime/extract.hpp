// A community runtime archive the launcher provides itself: kept under the
// user's cache folder, downloaded and unpacked on first use.
#pragma once

#include <string>

#include "game/runtime/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

struct JavaRuntime {
  std::string home;  // for JAVA_HOME
  std::string java;  // the java program
  // Held shared while a program runs from the runtime (see in_use.hpp).
  std::string lockFile;
};

// The verification index of a runtime (net/verify_index.hpp), inside its
// folder: what the last check before a start found right.
inline constexpr const char* kRuntimeIndexName = ".orvane-verified";

// The runtime's folders for the traits' platform under `cacheDir`:
// <cache>/<appFolder>/jre/<home> (such as jdk-17.0.3+7-jre), its java
// program, its lock file <home>.lock beside it and its verification index.
struct RuntimePaths {
  std::string root;
  std::string home;
  std::string java;
  std::string lockFile;
  std::string indexFile;
};
RuntimePaths LocateRuntime(const std::string& cacheDir, const std::string& appFolder,
                           const platform::PlatformTraits& traits, const std::string& home);

// How a runtime in place is checked against the record of what was unpacked
// before it is used: every file by its stamp where the verification index
// vouches for it, or every file hashed.
enum class RuntimeCheck { Stamps, EveryFile };

// Returns the runtime of archive `source` in the launcher's folder
// `appFolder` of the user cache, fetching it from the settings' static host
// and unpacking it first when `check` finds it missing or damaged; a runtime
// in place is not replaced while a program runs from it. The
// archive streams into a temporary file beside the runtime (refused beyond the
// settings' size limit) and its SHA-256 is checked before anything is
// unpacked; it is unpacked into a temporary folder, recorded (unpacked_record.hpp)
// and renamed into place when complete, so a present java program always
// means a complete runtime with its record. The
// download gives up after 15 seconds without a byte; `ctx` ends it early.
Result<JavaRuntime> Extract(const Context& ctx, const std::string& appFolder,
                            const RuntimeSettings& settings, const RuntimeArchive& source,
                            RuntimeCheck check = RuntimeCheck::Stamps);

}  // namespace orvane::runtime
