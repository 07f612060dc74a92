#include <windows.h>

#include "platform/file_system.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_file.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

namespace {
// Whether a ".." of `absolute` comes after an element that does not exist.
bool climbsAfterMissing(const fs::path& absolute) {
  fs::path walked = absolute.root_path();
  bool missing = false;
  for (const auto& element : absolute.relative_path()) {
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (missing) return true;
      walked = walked.parent_path();
      continue;
    }
    walked /= element;
    missing = missing || ::GetFileAttributesW(walked.c_str()) == INVALID_FILE_ATTRIBUTES;
  }
  return false;
}
}  // namespace

// Win32 takes "." and ".." off a name by its text before any file system
// sees it, so the name is cleaned first; then the longest part that exists is
// asked where it resolves to, links, junctions and mounts included (and
// under Wine the Linux side's links, which show no reparse point).
std::optional<fs::path> ResolveExisting(const fs::path& path, ClimbAfterMissing climb) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  if (climb == ClimbAfterMissing::Refused && climbsAfterMissing(absolute)) return std::nullopt;
  fs::path existing = absolute.lexically_normal();
  if (existing.has_relative_path() && existing.filename().empty())
    existing = existing.parent_path();
  const fs::path whole = existing;
  fs::path rest;
  for (;;) {
    const OwnedHandle item(::CreateFileW(existing.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (item) {
      auto final = FinalPathOf(item.get(), existing);
      if (!final) return std::nullopt;
      return rest.empty() ? *final : *final / rest;
    }
    // A link whose target is gone leads nowhere that is known.
    const OwnedHandle itself = OpenItself(existing, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS);
    if (itself && IsReparsePoint(itself.get(), existing).value_or(true)) return std::nullopt;
    if (!existing.has_relative_path()) return whole;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
}

}  // namespace orvane::platform
