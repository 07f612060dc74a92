/*
 * Implements File over a POSIX descriptor. Both ways of opening end in openAt, which turns the
 * system's codes into link, not-found or plain errors; OpenBeneath first walks to the parent
 * folder without following links. The other methods work on the stored descriptor and use the path
 * only for error texts. A descriptor of -1 marks a file closed or moved from, on which reads and
 * writes fail with the system's error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_posix.hpp"
#include "platform/file.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// The writing kinds open for reading as well, so content can be read back through the same File.
// Read alone lacks O_NOFOLLOW here; OpenBeneath adds it.
int flagsOf(File::Access access) {
  switch (access) {
    case File::Access::Read:
      return O_RDONLY | O_CLOEXEC;
    case File::Access::ReadWrite:
      return O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    case File::Access::Truncate:
      return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    case File::Access::CreateNew:
      // With O_EXCL anything at the name makes the open fail, even a link that leads nowhere.
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

bool isLinkAt(int folder, const char* name) {
  struct stat st {};
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens `name` in `folder` (AT_FDCWD: `name` is the whole path).
Result<int> openAt(int folder, const char* name, int flags, unsigned mode, const fs::path& path) {
  for (;;) {
    const int fd = ::openat(folder, name, flags, static_cast<mode_t>(mode));
    if (fd >= 0) return fd;
    const int code = errno;
    if (code == EINTR) continue;
    // ELOOP can also come from too many links among the folders of a whole path, so the name
    // itself is checked before the link is blamed.
    if (code == ELOOP && (flags & O_NOFOLLOW) != 0 && isLinkAt(folder, name))
      return Fail(LinkError("open", path, path));
    Error error = SystemError("open", path.string(), code);
    // With a whole path, ENOTDIR means that a file stands where a folder is needed: if a.txt is a
    // file, nothing can exist at a.txt/b, so it counts as not found.
    if (code == ENOENT || (code == ENOTDIR && folder == AT_FDCWD))
      return Fail(std::move(error).With(NotFound{}));
    return Fail(std::move(error));
  }
}

}  // namespace

Result<File> File::Open(const fs::path& path, Access access, unsigned mode) {
  auto fd = openAt(AT_FDCWD, path.c_str(), flagsOf(access), mode, path);
  if (!fd) return Fail(fd.error());
  return File(*fd, path);
}

Result<File> File::OpenBeneath(const fs::path& root, const fs::path& path, Access access,
                               unsigned mode) {
  // Missing folders are not made here, whatever the access.
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  auto fd = openAt(parent->folder.Get(), parent->name.c_str(), flagsOf(access) | O_NOFOLLOW, mode,
                   parent->full);
  if (!fd) return Fail(fd.error());
  return File(*fd, parent->full);
}

File::File(std::intptr_t handle, fs::path path) : handle_(handle), path_(std::move(path)) {}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed and its close error dropped; call Close first where
    // that error matters.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<std::size_t> File::Read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
    // May be fewer bytes than asked for before the end is reached, so a caller who needs a full
    // buffer must loop.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Fail(SystemError("read", path_.string(), errno));
  }
}

Result<std::size_t> File::ReadAt(std::span<char> buffer, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buffer.data(), buffer.size(), offset);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Fail(SystemError("read", path_.string(), errno));
  }
}

Result<> File::Write(std::string_view bytes) {
  // write may take only part: if 4 of 10 bytes go, the next round offers the other 6. On an error
  // the bytes already taken stay in the file. Empty input makes no system call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("write", path_.string(), errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<> File::Seek(std::int64_t offset) {
  // lseek returns the new place, so anything but `offset` is a failure. A place past the end is
  // allowed.
  if (::lseek(static_cast<int>(handle_), offset, SEEK_SET) != offset)
    return Fail(SystemError("seek", path_.string(), errno));
  return {};
}

Result<> File::Resize(std::int64_t size) {
  // A size above the present one extends the file with zeros. After a cut the place may lie past
  // the end, so Seek before writing on, or the write leaves a gap of zeros.
  if (::ftruncate(static_cast<int>(handle_), size) != 0)
    return Fail(SystemError("truncate", path_.string(), errno));
  return {};
}

Result<> File::Sync() {
  // Covers the file's own content and metadata; the entry in its folder is not part of this call.
  if (::fsync(static_cast<int>(handle_)) != 0)
    return Fail(SystemError("sync", path_.string(), errno));
  return {};
}

Result<FileStamp> File::Stamp() const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0)
    return Fail(SystemError("stat", path_.string(), errno));
  return StampOf(st);
}

Result<std::int64_t> File::Size() const {
  // Asks the system each time, so growth through other descriptors is seen.
  auto stamp = Stamp();
  if (!stamp) return Fail(stamp.error());
  return stamp->size;
}

Result<> File::SetMode(unsigned mode) {
  if (::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode)) != 0)
    return Fail(SystemError("chmod", path_.string(), errno));
  return {};
}

void File::AdviseSequentialRead() {
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(static_cast<int>(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

Result<> File::Close() {
  // A second Close, or one on a moved-from File, succeeds and does nothing.
  if (handle_ < 0) return {};
  // Cleared before closing, so the destructor does not close the number again after a failure; by
  // then it may belong to another open file.
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (::close(fd) != 0) return Fail(SystemError("close", path_.string(), errno));
  return {};
}

}  // namespace orvane::platform
