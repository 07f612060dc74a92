#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/system_browser.hpp"
#include "platform/system_error.hpp"
#include "util/ascii.hpp"

extern char** environ;

namespace orvane::platform {

namespace {
// The desktop's opener picks the program for the address's scheme or file.
Result<> openWithDesktop(std::string_view address) {
  const std::string url(address);
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  const int code =
      ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (code != 0) return Fail(SystemError("start", "xdg-open", code));
  // The desktop's opener ends at once; its exit status says nothing of the browser.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}
}  // namespace

Result<> OpenInSystemBrowser(std::string_view address) {
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
    return Fail("not opening {:?}: only http and https addresses are opened", address);
  return openWithDesktop(address);
}

Result<> OpenLauncherFile(std::string_view fileAddress) {
  if (!StartsWithNoCase(fileAddress, "file://"))
    return Fail("not opening {:?}: it is not a file's address", fileAddress);
  return openWithDesktop(fileAddress);
}

}  // namespace orvane::platform
