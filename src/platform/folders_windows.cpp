#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "platform/folders.hpp"
#include "platform/windows_error.hpp"

namespace orvane::platform {

namespace {
// Made when the account does not have it yet, as the XDG folders are.
Result<std::filesystem::path> knownFolder(const KNOWNFOLDERID& id, std::string_view what) {
  wchar_t* found = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &found);
  if (FAILED(result)) {
    ::CoTaskMemFree(found);
    return Fail(
        WindowsError("unable to find the folder", what, static_cast<unsigned long>(result)));
  }
  std::filesystem::path folder(found);
  ::CoTaskMemFree(found);
  return folder;
}
}  // namespace

Result<std::filesystem::path> UserCacheDir() {
  return knownFolder(FOLDERID_LocalAppData, "LocalAppData");
}
Result<std::filesystem::path> UserConfigDir() {
  return knownFolder(FOLDERID_RoamingAppData, "RoamingAppData");
}

// Asked once: after a self-update has moved the running image aside, the
// module's name is the moved file, while a restart must start the
// executable's own path.
Result<std::filesystem::path> ExecutablePath() {
  static const Result<std::filesystem::path> path = []() -> Result<std::filesystem::path> {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
      if (length == 0) return Fail(LastWindowsError("unable to find the executable", ""));
      if (length < name.size()) {
        name.resize(length);
        return std::filesystem::path(name);
      }
      name.resize(name.size() * 2);
    }
  }();
  return path;
}

}  // namespace orvane::platform
