/*
 * Holds one full set of values per platform and picks the build's own in Current. Both sets are
 * compiled everywhere, so either can be asked for on any system.
 */
#include "platform/traits.hpp"

namespace orvane::platform {

// The initialisers must follow the order of the fields in the struct; a string left out would be
// empty and a flag false.
PlatformTraits PlatformTraits::Windows() {
  return {
      .shellPlatform = "windows",
      .osName = "windows",
      .osArch = "x86_64",
      .archBits = "64",
      .javaProgram = "bin/java.exe",
      .classPathSeparator = ";",
      .runtimeArchive = "OpenJDK17U-jre_x64_windows_hotspot_17.0.3_7.zip",
      .javaRuntimePlatform = "windows-x64",
      .updatePlatform = "Windows",
      .hideOldExecutable = true,
      .renameOverExecutable = false,
      .permissionBitsShowReaders = false,
  };
}

PlatformTraits PlatformTraits::Linux() {
  return {
      .shellPlatform = "linux",
      .osName = "linux",
      .osArch = "x86_64",
      .archBits = "64",
      .javaProgram = "bin/java",
      .classPathSeparator = ":",
      .runtimeArchive = "OpenJDK17U-jre_x64_linux_hotspot_17.0.3_7.zip",
      .javaRuntimePlatform = "linux",
      .updatePlatform = "Linux",
      .hideOldExecutable = false,
      .renameOverExecutable = true,
      .permissionBitsShowReaders = true,
  };
}

// Built on the first call, once even with several threads, and the reference stays valid until the
// program exits. Any build without _WIN32 gets the Linux set.
const PlatformTraits& PlatformTraits::Current() {
#ifdef _WIN32
  static const PlatformTraits traits = Windows();
#else
  static const PlatformTraits traits = Linux();
#endif
  return traits;
}

}  // namespace orvane::platform
