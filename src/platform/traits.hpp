// Every operating-system literal the launcher needs, one set per platform.
// Code takes the traits as a value so tests can check Windows' answers on Linux.
#pragma once

#include <string>

namespace orvane::platform {

struct PlatformTraits {
  std::string shellPlatform;  // EnvironmentInfo.platform: "windows", "linux"
  std::string osName;         // rule and natives name
  std::string osArch;         // rule "os"."arch" this build matches ("x86" is 32-bit only)
  std::string archBits;       // "${arch}" in native classifiers
  std::string javaProgram;    // relative to the runtime home
  std::string classPathSeparator;
  std::string runtimeArchive;       // file name on the community's static host
  std::string javaRuntimePlatform;  // platform key of the game's Java runtime index
  std::string updatePlatform;       // platform sent with an update request
  bool hideOldExecutable;           // the replaced executable is hidden, not removed
  // A rename may replace the running executable's path in one step (POSIX);
  // Windows must move the running executable aside first.
  bool renameOverExecutable;
  // A file's permission bits tell who else may read it (POSIX); Windows keeps
  // that in access lists they do not show.
  bool permissionBitsShowReaders;

  static PlatformTraits Windows();
  static PlatformTraits Linux();
  // The traits of the platform this program was built for.
  static const PlatformTraits& Current();
};

}  // namespace orvane::platform
