#include <windows.h>

#include <vector>

#include "platform/beneath.hpp"
#include "platform/beneath_paths.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_file.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// Each level holds one open folder; deeper trees are not the launcher's.
constexpr int kMaxDepth = 64;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Removes the item at `path` itself (a link or junction as such); a
// read-only file is removed as on POSIX systems. `folder`: it is one.
Result<> removeItem(const fs::path& path, bool folder) {
  if (folder) {
    if (!::RemoveDirectoryW(path.c_str())) return Fail(LastWindowsError("remove", path.string()));
    return {};
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!::DeleteFileW(path.c_str())) return Fail(LastWindowsError("remove", path.string()));
  return {};
}

// Whether `path` is a folder; a link or junction is not one (it is removed
// as a link). The open item, held while its content goes.
struct Item {
  OwnedHandle held;
  bool folder = false;  // a link to a folder: removed as a folder entry
  bool walk = false;    // a real folder, whose content goes first
};

Result<Item> lookAt(const fs::path& path) {
  Item item;
  item.held = OpenItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!item.held) return Fail(LastWindowsError("remove", path.string()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(item.held.get(), &info))
    return Fail(LastWindowsError("stat", path.string()));
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    item.folder = folder;
    return item;
  }
  auto named = ResolvesAsNamed(item.held.get(), path);
  if (!named) return Fail(named.error());
  // A link with no reparse point (Wine's view of a Linux link) goes as a file.
  item.folder = folder && *named;
  item.walk = item.folder;
  return item;
}

// Removes `path` and, for a folder that is not a link, everything in it. The
// folder is held while its content goes, so it cannot be swapped for a link.
Result<> removeTree(const fs::path& path, int depth) {
  auto item = lookAt(path);
  if (!item) return item.error().Is<NotFound>() ? Result<>{} : Fail(item.error());
  if (item->walk) {
    if (depth >= kMaxDepth) return Fail("remove {}: folders nested too deep", path.string());
    std::vector<fs::path> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(name);
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    for (const auto& name : names) {
      if (auto removed = removeTree(path / name, depth + 1); !removed) return removed;
    }
  }
  // Let go first: removing needs the name free of our own hold.
  item->held.reset();
  return removeItem(path, item->folder);
}

}  // namespace

Result<> MakeDirsBeneath(const fs::path& root, const fs::path& path, unsigned) {
  auto relative = RelativeBeneath(root, path);
  if (!relative) return Fail(relative.error());
  auto folder = OpenFolderBeneath(root, *relative, true);
  if (!folder) return Fail(folder.error());
  return {};
}

Result<> RemoveBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  auto item = lookAt(parent->full);
  if (!item) return Fail(item.error());
  item->held.reset();
  return removeItem(parent->full, item->folder);
}

Result<> RemoveTreeBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) {
    if (parent.error().Is<NotFound>()) return {};
    return Fail(parent.error());
  }
  return removeTree(parent->full, 0);
}

// MoveFileExW renames a link itself and replaces one at the target.
Result<> RenameBeneath(const fs::path& root, const fs::path& from, const fs::path& to) {
  auto source = OpenParentBeneath(root, from);
  if (!source) return Fail(source.error());
  auto target = OpenParentBeneath(root, to);
  if (!target) return Fail(target.error());
  if (!::MoveFileExW(source->full.c_str(), target->full.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(LastWindowsError("rename", source->full.string()));
  return {};
}

// Windows runs any file it may read: nothing to set, but a link is refused as
// on POSIX systems.
Result<> MakeExecutableBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  const OwnedHandle item = OpenItself(parent->full, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS);
  if (!item) return Fail(LastWindowsError("open", parent->full.string()));
  auto link = IsReparsePoint(item.get(), parent->full);
  if (!link) return Fail(link.error());
  auto named = ResolvesAsNamed(item.get(), parent->full);
  if (!named) return Fail(named.error());
  if (*link || !*named) return Fail(LinkError("chmod", parent->full, parent->full));
  return {};
}

Result<> MakeLinkBeneath(const fs::path& root, const fs::path& link, const fs::path& target) {
  auto parent = OpenParentBeneath(root, link, true);
  if (!parent) return Fail(parent.error());
  if (auto inside = CheckLinkTarget(root, parent->full, target); !inside) return inside;
  if (auto removed = removeTree(parent->full, 0); !removed) return removed;
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(parent->full.parent_path() / target, ec);
  const DWORD flags =
      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  const fs::path windowsTarget = target.lexically_normal().make_preferred();
  if (!::CreateSymbolicLinkW(parent->full.c_str(), windowsTarget.c_str(), flags))
    return Fail(LastWindowsError("link", parent->full.string()));
  // Wine's CreateSymbolicLinkW reports success and makes nothing.
  if (!OpenItself(parent->full, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS))
    return Fail("link {}: the system made no link", parent->full.string());
  return {};
}

}  // namespace orvane::platform
