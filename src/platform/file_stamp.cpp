/*
 * Turns stat results into comparable stamps. StatFile checks the path and passes the result to
 * StampOf, which also serves callers that already have a stat structure.
 */
#include "platform/file_stamp.hpp"

#include <cerrno>

#include "platform/file_system.hpp"

namespace orvane::platform {

namespace {

std::int64_t nanoseconds(const timespec& t) {
  // Widened before multiplying; 2 s and 5 ns give 2'000'000'005.
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

Result<FileStamp> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int code = errno;
    Error error = SystemError("stat", path, code);
    // ENOTDIR means a parent in the path is not a folder, so nothing can be there either.
    if (code == ENOENT || code == ENOTDIR) return Fail(std::move(error).With(NotFound{}));
    return Fail(std::move(error));
  }
  if (!S_ISREG(st.st_mode)) return Fail("stat {}: not a regular file", path);
  return StampOf(st);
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
