/*
 * Walks from a root folder down to a wanted folder one element at a time, holding each folder open
 * while the next is opened relative to it. The root may be reached through links, but an element
 * below it that is a link is refused. OpenParentBeneath builds on this walk to give callers a
 * folder descriptor and a last name. Fd owns the descriptors, so early returns close them.
 */
#include "platform/fd_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.hpp"
#include "platform/system_error.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// Widened before multiplying, so a 32-bit tv_sec cannot overflow: 2 s and 5 ns give 2,000,000,005.
std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// False also when the item cannot be looked at. Overwrites errno on failure, so callers save
// theirs first.
bool isLinkAt(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// `relative` must come without "..", which this loop would open like any other name.
Result<Fd> OpenFolderBeneath(const fs::path& root, const fs::path& relative, bool make,
                             unsigned mode) {
  Fd folder(::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) {
    const int code = errno;
    Error error = SystemError("open", root.string(), code);
    if (code == ENOENT) return Fail(std::move(error).With(NotFound{}));
    return Fail(std::move(error));
  }
  fs::path at = root;
  for (const auto& element : relative) {
    // Skips elements that name no folder, such as the empty one after a trailing slash. An empty
    // `relative` therefore gives the root itself.
    if (element.empty() || element == ".") continue;
    const std::string name = element.string();
    at /= element;
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder.Get(), name.c_str(), kFlags);
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST means that another process made the item after our first open. The second open
      // decides whether it is a usable folder, still refusing a link.
      if (::mkdirat(folder.Get(), name.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return Fail(SystemError("mkdir", at.string(), errno));
      next = ::openat(folder.Get(), name.c_str(), kFlags);
    }
    if (next < 0) {
      const int code = errno;
      // Systems differ in the code for a link opened with these flags, and ENOTDIR also stands for
      // a plain file, so the item is looked at to tell them apart.
      if ((code == ELOOP || code == ENOTDIR) && isLinkAt(folder.Get(), name))
        return Fail(LinkError("open", at, at));
      Error error = SystemError("open", at.string(), code);
      if (code == ENOENT) return Fail(std::move(error).With(NotFound{}));
      return Fail(std::move(error));
    }
    // The assignment closes the folder above, so the depth of the path does not add open
    // descriptors.
    folder = Fd(next);
  }
  return folder;
}

Result<ParentBeneath> OpenParentBeneath(const fs::path& root, const fs::path& path,
                                        bool makeFolders) {
  // With root /r and path /r/a/b.txt, the folder is /r/a, the name b.txt and the full path
  // /r/a/b.txt.
  auto relative = RelativeBeneath(root, path);
  if (!relative) return Fail(relative.error());
  auto folder = OpenFolderBeneath(root, relative->parent_path(), makeFolders, kFolderMode);
  if (!folder) return Fail(folder.error());
  return ParentBeneath{std::move(*folder), relative->filename().string(), root / *relative};
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.mtimeNs = nanoseconds(st.st_mtim);
  stamp.ctimeNs = nanoseconds(st.st_ctim);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  return stamp;
}

}  // namespace orvane::platform
