#include <sys/stat.h>

#include <cerrno>

#include "platform/fd_posix.hpp"
#include "platform/file_stamp.hpp"

namespace orvane::platform {

Result<FileStamp> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int code = errno;
    Error error = SystemError("stat", path, code);
    if (code == ENOENT || code == ENOTDIR) return Fail(std::move(error).With(NotFound{}));
    return Fail(std::move(error));
  }
  if (!S_ISREG(st.st_mode)) return Fail("stat {}: not a regular file", path);
  return StampOf(st);
}

}  // namespace orvane::platform
