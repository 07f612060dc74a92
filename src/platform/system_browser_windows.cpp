#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/system_browser.hpp"
#include "platform/text_encoding.hpp"
#include "platform/windows_error.hpp"
#include "util/ascii.hpp"

namespace orvane::platform {

Result<> OpenInSystemBrowser(std::string_view address) {
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
    return Fail("not opening {:?}: only http and https addresses are opened", address);
  const std::wstring wide = Utf16FromUtf8(address);
  // Values above 32 mean success; the others are the old error numbers.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32)
    return Fail(WindowsError("open", "the browser", static_cast<unsigned long>(result)));
  return {};
}

}  // namespace orvane::platform
