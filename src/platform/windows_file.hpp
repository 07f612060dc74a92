// What the Windows implementations of the file seam share: opening a name
// itself rather than what a link or junction there points to, and walking
// beneath a root while holding each folder on the way. A held folder is open
// without delete sharing, so it cannot be renamed away and replaced by a
// link until the work beneath it is done.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/file_stamp.hpp"
#include "platform/windows_handle.hpp"
#include "util/error.hpp"

namespace orvane::platform {

// `path` itself: a link or junction there is opened as such.
OwnedHandle OpenItself(const std::filesystem::path& path, DWORD access, DWORD share,
                       DWORD disposition, DWORD flags = 0);

// Whether the open item is a reparse point: a link, a junction or a mount.
Result<bool> IsReparsePoint(HANDLE item, const std::filesystem::path& path);

Result<FileStamp> StampOf(HANDLE file, const std::filesystem::path& path);

// Where the open item is, as the file system resolved its name: links,
// junctions and mounts on the way followed.
Result<std::filesystem::path> FinalPathOf(HANDLE item, const std::filesystem::path& path);

// Whether the open item at `path` is the entry of that name in its folder as
// the file system resolves the folder. A link Windows shows no reparse point
// for fails this (Wine shows the Linux side's links so).
Result<bool> ResolvesAsNamed(HANDLE item, const std::filesystem::path& path);

struct HeldFolders {
  std::vector<OwnedHandle> chain;  // root first
  std::filesystem::path path;      // the last of them
};

// The folder `relative` (plain elements) below `root`, none of them a link.
// Missing folders are made when `make`, else fail with NotFound.
Result<HeldFolders> OpenFolderBeneath(const std::filesystem::path& root,
                                      const std::filesystem::path& relative, bool make);

// The held folder that holds `path` beneath `root`, and `path` joined.
struct ParentBeneath {
  HeldFolders folder;
  std::filesystem::path full;  // the folder's path joined with the name
};
Result<ParentBeneath> OpenParentBeneath(const std::filesystem::path& root,
                                        const std::filesystem::path& path,
                                        bool makeFolders = false);

}  // namespace orvane::platform
