/*
 * Returns the release text from uname, or an empty string on failure.
 */
#include <sys/utsname.h>

#include "platform/os_version.hpp"

namespace orvane::platform {

std::string OsVersion() {
  struct utsname name {};
  if (::uname(&name) != 0) return "";
  return name.release;
}

}  // namespace orvane::platform
