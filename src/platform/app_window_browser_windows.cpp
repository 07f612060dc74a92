/*
 * Finds a browser's program file through the registry, known folders or the system's search path.
 * A given name goes to namedProgram alone, with no fallback. Otherwise both lookups are finished
 * for one browser before the next is tried, so an installed but unregistered first browser still
 * beats a registered second one.
 */
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/app_window_browser.hpp"
#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace {

bool isFile(const std::filesystem::path& file) {
  // The overload with an error code makes a path that cannot be queried count as no file, where
  // the other would throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// The program registered under App Paths, the user's registration first.
std::optional<std::filesystem::path> registeredProgram(const std::wstring& program) {
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + program;
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH * 2];
    // In bytes, not characters, and overwritten by the call, so it is set afresh for each root.
    DWORD size = sizeof value;
    // RRF_RT_REG_SZ takes an expandable value too, expanded.
    if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
      // A missing value and one too long for the buffer both lead on to the next root.
      continue;
    }
    std::wstring path(value);
    // Some installers write the path in quotes.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
      path = path.substr(1, path.size() - 2);
    // A registration can outlive its program; if the user's entry points to nothing, the machine's
    // still gets its turn.
    if (isFile(path)) return std::filesystem::path(path);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> knownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  std::optional<std::filesystem::path> out;
  // The folder string has to be freed whether or not the call succeeded, so the path is copied out
  // first. CoTaskMemFree accepts null.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder))) out = folder;
  ::CoTaskMemFree(folder);
  return out;
}

// Where the browser's own installers put it: for the machine in either
// Program Files, for one user in the local application data.
std::optional<std::filesystem::path> installedProgram(const std::wstring& vendorFolder,
                                                      const std::wstring& program) {
  for (const auto* id :
       {&FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFiles, &FOLDERID_LocalAppData}) {
    auto root = knownFolder(*id);
    // A folder the system cannot name is passed over, and the remaining ones are still tried.
    if (!root) continue;
    auto candidate = *root / vendorFolder / L"Application" / program;
    if (isFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> namedProgram(std::string_view named) {
  const auto path = PathFromUtf8(named);
  // A name with a folder in it is taken as that very file and never searched for.
  if (path.has_parent_path()) return isFile(path) ? std::optional(path) : std::nullopt;
  wchar_t found[MAX_PATH * 2];
  // The extension is added only to a name without one, so "chrome" is searched for as
  // "chrome.exe".
  const DWORD length = ::SearchPathW(nullptr, path.c_str(), L".exe", MAX_PATH * 2, found, nullptr);
  // 0 means not found. When the buffer is too small the call returns the size it needs, so a
  // length of 520 or more means `found` holds no path.
  if (length == 0 || length >= MAX_PATH * 2) return std::nullopt;
  return std::filesystem::path(found);
}

}  // namespace

std::optional<std::filesystem::path> FindAppWindowBrowser(std::string_view named) {
  if (!named.empty()) return namedProgram(named);
  const std::pair<const wchar_t*, const wchar_t*> browsers[] = {{L"msedge.exe", L"Microsoft\\Edge"},
                                                                {L"chrome.exe", L"Google\\Chrome"}};
  for (const auto& [program, vendorFolder] : browsers) {
    if (auto found = registeredProgram(program)) return found;
    if (auto found = installedProgram(vendorFolder, program)) return found;
  }
  return std::nullopt;
}

}  // namespace orvane::platform
