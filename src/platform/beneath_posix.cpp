/*
 * Makes, removes, renames and links items below a root folder, and sets their execute bits. Apart
 * from making folders, the operations first turn a path into an open parent folder and a bare name
 * through OpenParentBeneath, then hand that pair to the *at system calls. The descriptor stays on
 * the folder that was opened, so renaming or replacing a folder on the path afterwards does not
 * redirect the operation. Removing a tree goes depth first, since a folder must be empty before it
 * can go.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/beneath.hpp"
#include "platform/fd_posix.hpp"
#include "platform/file_system.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// Each level holds one open folder; deeper trees are not the launcher's.
constexpr int kMaxDepth = 64;

// Takes the error number as a value because later calls may overwrite errno. ENOENT also gets the
// NotFound payload, so a caller can test for a missing item with Is<NotFound>().
Error systemErrorAt(std::string_view op, const fs::path& path, int code) {
  Error error = SystemError(op, path.string(), code);
  if (code == ENOENT) return std::move(error).With(NotFound{});
  return error;
}

// Empties the folder `fd` (taken over) and everything below it.
Result<> emptyFolder(int fd, const fs::path& path, int depth) {
  // On success the stream owns `fd`, and closedir ends both. On failure `fd` is still ours and
  // must be closed here, after errno is saved.
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int code = errno;
    ::close(fd);
    return Fail(systemErrorAt("open", path, code));
  }
  // All names are copied before anything is removed: readdir may reuse its entry, and removing
  // entries during a listing leaves it open what the listing still returns.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  Result<> result;
  for (const auto& name : names) {
    struct stat st {};
    // An item that cannot be looked at is skipped. If it is still there, removing the folder that
    // holds it fails later and reports that.
    if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The top folder has depth 0, so a folder at depth 64 is still emptied, but a subfolder
      // found in it is refused. This bounds both the recursion and the descriptors held open at
      // once.
      if (depth >= kMaxDepth) {
        result = Fail("remove {}: folders nested too deep", (path / name).string());
        break;
      }
      // O_NOFOLLOW covers the time since fstatat: if the folder has become a link meanwhile, the
      // open fails instead of emptying the link's target.
      const int inner =
          ::openat(::dirfd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) {
        result = Fail(systemErrorAt("open", path / name, errno));
        break;
      }
      if (auto emptied = emptyFolder(inner, path / name, depth + 1); !emptied) {
        result = emptied;
        break;
      }
    }
    // unlinkat removes a folder only with AT_REMOVEDIR and anything else only without it. A link
    // counts as a non-folder here, so the link goes and its target stays.
    const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
    // ENOENT means that someone else removed the item first, which is the wanted outcome.
    if (::unlinkat(::dirfd(folder), name.c_str(), flags) != 0 && errno != ENOENT) {
      result = Fail(systemErrorAt("remove", path / name, errno));
      break;
    }
  }
  ::closedir(folder);
  return result;
}

}  // namespace

Result<> MakeDirsBeneath(const fs::path& root, const fs::path& path, unsigned mode) {
  auto relative = RelativeBeneath(root, path);
  if (!relative) return Fail(relative.error());
  // The returned descriptor is only proof that the whole chain exists; it closes on return.
  // Folders that already exist keep their mode.
  auto folder = OpenFolderBeneath(root, *relative, true, mode);
  if (!folder) return Fail(folder.error());
  return {};
}

Result<> RemoveBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  const char* name = parent->name.c_str();
  // Tried as a file first, which also removes a link itself. A folder makes this fail and is tried
  // again below; it goes only if it is empty.
  if (::unlinkat(parent->folder.Get(), name, 0) == 0) return {};
  int code = errno;
  // Linux says EISDIR for a folder, POSIX allows EPERM; a file refused for
  // another reason keeps its own error.
  if (code == EISDIR || code == EPERM) {
    if (::unlinkat(parent->folder.Get(), name, AT_REMOVEDIR) == 0) return {};
    // ENOTDIR shows that the item was no folder, so the first error is the true one: a file
    // refused with EPERM still reports EPERM. For a folder the second error counts, such as
    // ENOTEMPTY.
    if (errno != ENOTDIR) code = errno;
  }
  return Fail(systemErrorAt("remove", parent->full, code));
}

Result<> RemoveTreeBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) {
    // A missing parent folder means that there is nothing to remove, so it counts as success, like
    // a missing item below.
    if (parent.error().Is<NotFound>()) return {};
    return Fail(parent.error());
  }
  const int at = parent->folder.Get();
  const char* name = parent->name.c_str();
  struct stat st {};
  if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return Fail(systemErrorAt("stat", parent->full, errno));
  }
  if (S_ISDIR(st.st_mode)) {
    const int inner = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return Fail(systemErrorAt("open", parent->full, errno));
    // A failure stops here with part of the content possibly gone already; the folder itself
    // stays.
    if (auto emptied = emptyFolder(inner, parent->full, 0); !emptied) return emptied;
  }
  if (::unlinkat(at, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    return Fail(systemErrorAt("remove", parent->full, errno));
  return {};
}

Result<> RenameBeneath(const fs::path& root, const fs::path& from, const fs::path& to) {
  auto source = OpenParentBeneath(root, from);
  if (!source) return Fail(source.error());
  auto target = OpenParentBeneath(root, to);
  if (!target) return Fail(target.error());
  // Both parent folders must already exist. renameat acts on a link itself and replaces an
  // existing target file in one step.
  if (::renameat(source->folder.Get(), source->name.c_str(), target->folder.Get(),
                 target->name.c_str()) != 0)
    return Fail(systemErrorAt("rename", source->full, errno));
  return {};
}

Result<> MakeExecutableBeneath(const fs::path& root, const fs::path& path) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  // Opened, not named, so the mode cannot land on a link swapped in meanwhile.
  const Fd file(::openat(parent->folder.Get(), parent->name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ELOOP) return Fail(LinkError("chmod", parent->full, parent->full));
    return Fail(systemErrorAt("open", parent->full, errno));
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) return Fail(systemErrorAt("stat", parent->full, errno));
  // Drops the file type bits and keeps the permission, set-id and sticky bits, so fchmod hands
  // those back unchanged.
  const mode_t mode = st.st_mode & 07777;
  // Execute wherever read is allowed: r-- becomes r-x for owner, group, others.
  const mode_t executable = mode | ((mode & 0444) >> 2);
  // For example, 0644 gives 0444 >> 2 = 0111 and so 0755, while 0600 gives 0700. A file that
  // already has the bits needs no change.
  if (executable == mode) return {};
  if (::fchmod(file.Get(), executable) != 0)
    return Fail(systemErrorAt("chmod", parent->full, errno));
  return {};
}

Result<> MakeLinkBeneath(const fs::path& root, const fs::path& link, const fs::path& target) {
  auto parent = OpenParentBeneath(root, link, true);
  if (!parent) return Fail(parent.error());
  // Checked before anything is removed, so a refused target leaves the present item alone.
  if (auto inside = CheckLinkTarget(root, parent->full, target); !inside) return inside;
  const int at = parent->folder.Get();
  const char* name = parent->name.c_str();
  char held[4096];
  // readlinkat adds no terminating zero, so the comparison goes by `length`. It returns -1 when
  // the name is missing or not a link, and the code goes on to replace what is there.
  const ssize_t length = ::readlinkat(at, name, held, sizeof held);
  if (length >= 0 && std::string_view(held, static_cast<std::size_t>(length)) == target.native())
    return {};
  // symlinkat does not overwrite, so the name must be free. Whatever holds it goes, including a
  // folder with all its content.
  if (auto removed = RemoveTreeBeneath(root, link); !removed) return removed;
  if (::symlinkat(target.c_str(), at, name) != 0)
    return Fail(systemErrorAt("link", parent->full, errno));
  return {};
}

}  // namespace orvane::platform
