#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/system_browser.hpp"
#include "platform/text_encoding.hpp"
#include "platform/windows_error.hpp"
#include "util/ascii.hpp"

namespace orvane::platform {

namespace {
// The shell starts the program registered for the address's scheme or file.
Result<> openWithShell(std::string_view address, std::string_view what) {
  const std::wstring wide = Utf16FromUtf8(address);
  // Values above 32 mean success; the others are the old error numbers.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return Fail(WindowsError("open", what, static_cast<unsigned long>(result)));
  return {};
}
}  // namespace

Result<> OpenInSystemBrowser(std::string_view address) {
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
    return Fail("not opening {:?}: only http and https addresses are opened", address);
  return openWithShell(address, "the browser");
}

Result<> OpenLauncherFile(std::string_view fileAddress) {
  if (!StartsWithNoCase(fileAddress, "file://"))
    return Fail("not opening {:?}: it is not a file's address", fileAddress);
  return openWithShell(fileAddress, "the launcher's file");
}

}  // namespace orvane::platform
