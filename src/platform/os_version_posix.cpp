/*
 * Answers both questions from uname, passing the kernel release on as it stands and translating
 * two processor names into the launcher's own.
 */
#include <sys/utsname.h>

#include <string_view>

#include "platform/os_version.hpp"

namespace orvane::platform {

std::string OsVersion() {
  struct utsname name {};
  if (::uname(&name) != 0) return "";
  return name.release;
}

std::string MachineArchitecture() {
  struct utsname name {};
  if (::uname(&name) != 0) return "unknown";
  const std::string_view machine = name.machine;
  if (machine == "x86_64") return "amd64";
  if (machine == "aarch64") return "arm64";
  return std::string(machine);
}

}  // namespace orvane::platform
