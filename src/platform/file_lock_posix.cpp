/*
 * Implements the lock with flock on a descriptor opened anew for each request. flock ties a lock
 * to that opening and not to the process, so two threads exclude each other just as two processes
 * do. The helper opens and locks; Hold and TryHold then move the descriptor into a FileLock, whose
 * end closes it and so frees the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fd_posix.hpp"
#include "platform/file_lock.hpp"
#include "platform/system_error.hpp"

namespace orvane::platform {

namespace {

// Opens `file` and takes the lock; nothing when `wait` is false and it is taken.
Result<std::optional<Fd>> lock(const std::filesystem::path& file, FileLock::Kind kind, bool wait) {
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
  // the lock on after us.
  Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return Fail(SystemError("open", file.string(), errno));
  const int operation = (kind == FileLock::Kind::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  // A signal can interrupt the wait with EINTR, which is no answer about the lock, so the call is
  // repeated.
  while (::flock(fd.Get(), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && !wait) return std::optional<Fd>();
    return Fail(SystemError("lock", file.string(), errno));
  }
  return std::optional<Fd>(std::move(fd));
}

}  // namespace

Result<FileLock> FileLock::Hold(const std::filesystem::path& file, Kind kind) {
  auto held = lock(file, kind, true);
  if (!held) return Fail(held.error());
  // Release is needed: otherwise the Fd would close the descriptor on return and drop the lock.
  return FileLock((*held)->Release());
}

Result<std::optional<FileLock>> FileLock::TryHold(const std::filesystem::path& file, Kind kind) {
  auto held = lock(file, kind, false);
  if (!held) return Fail(held.error());
  // A lock held elsewhere is an empty optional, not an error.
  if (!*held) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock((*held)->Release()));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Closing first gives up the lock held so far before the other one is taken over.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace orvane::platform
