#include <windows.h>

#include "platform/file_system.hpp"
#include "platform/windows_error.hpp"

namespace orvane::platform {

namespace {
bool isFolder(const std::filesystem::path& dir) {
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
}  // namespace

// Windows has no permission bits: folders take their parent's access rules.
Result<> MakeDirs(const std::filesystem::path& dir, unsigned mode) {
  if (dir.empty() || isFolder(dir)) return {};
  if (::GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES)
    return Fail(WindowsError("mkdir", dir.string(), ERROR_DIRECTORY));
  if (dir.has_relative_path() && dir.parent_path() != dir) {
    if (auto made = MakeDirs(dir.parent_path(), mode); !made) return made;
  }
  if (!::CreateDirectoryW(dir.c_str(), nullptr)) {
    const DWORD code = ::GetLastError();
    // Made meanwhile by someone else: fine when it is a folder now.
    if (code == ERROR_ALREADY_EXISTS && isFolder(dir)) return {};
    return Fail(WindowsError("mkdir", dir.string(), code));
  }
  return {};
}

Result<> MakeFolder(const std::filesystem::path& dir, unsigned) {
  if (!::CreateDirectoryW(dir.c_str(), nullptr))
    return Fail(LastWindowsError("mkdir", dir.string()));
  return {};
}

// A rename is written through (RenameReplacing); folders cannot be synced on
// their own.
Result<> SyncFolder(const std::filesystem::path&) {
  return {};
}

Result<> HideFile(const std::filesystem::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !::SetFileAttributesW(file.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
    return Fail(LastWindowsError("hide", file.string()));
  return {};
}

Result<> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    Error error = WindowsError("rename", from.string(), code);
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
      return Fail(std::move(error).With(AlreadyExists{}));
    return Fail(std::move(error));
  }
  return {};
}

// The new name reaches the disk before the call returns.
Result<> RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(LastWindowsError("rename", from.string()));
  return {};
}

}  // namespace orvane::platform
