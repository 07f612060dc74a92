/*
 * Guards a runtime with flock on its lock file: Hold keeps a shared lock for the life of the
 * object, and CheckNotInUse probes with an exclusive one.
 */
#include "game/runtime/in_use.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/file_system.hpp"

namespace orvane::runtime {

namespace {

Result<int> openLock(const std::string& lockFile) {
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would keep
  // the lock alive after this process closes it.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(platform::SystemError("open", lockFile, errno));
  return fd;
}

}  // namespace

Result<RuntimeInUse> RuntimeInUse::Hold(const std::string& lockFile) {
  if (lockFile.empty()) return RuntimeInUse(-1);
  auto fd = openLock(lockFile);
  if (!fd) return Fail(fd.error());
  while (::flock(*fd, LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    const Error cause = platform::SystemError("lock", lockFile, errno);
    ::close(*fd);
    return Fail(cause);
  }
  return RuntimeInUse(*fd);
}

RuntimeInUse::RuntimeInUse(RuntimeInUse&& other) noexcept : fd_(other.fd_) {
  // The moved-from object must not close the descriptor, as that would drop the lock.
  other.fd_ = -1;
}

RuntimeInUse::~RuntimeInUse() {
  if (fd_ >= 0) ::close(fd_);
}

Result<> CheckNotInUse(const std::string& lockFile, const std::string& component) {
  constexpr int kTries = 40;
  constexpr auto kPause = std::chrono::milliseconds(5);
  auto fd = openLock(lockFile);
  if (!fd) return Fail(fd.error());
  // Gives up after about 200 ms, 40 pauses of 5 ms.
  for (int i = 0; i < kTries; ++i) {
    if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) {
      ::close(*fd);
      return {};
    }
    std::this_thread::sleep_for(kPause);
  }
  ::close(*fd);
  return Fail("the Java runtime {} is in use by a running game; close the game to repair it",
              component);
}

}  // namespace orvane::runtime
