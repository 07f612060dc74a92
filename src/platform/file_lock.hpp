// Advisory locks on a lock file, between processes and between the threads of
// one (each holder opens the file for itself): any number share a shared
// lock, an exclusive one is held alone. A lock goes with its holder, so a
// process that ended never keeps one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/error.hpp"

namespace orvane::platform {

class FileLock {
 public:
  enum class Kind { Shared, Exclusive };

  // Holds a lock of `kind` on `file` (made when missing), waiting while
  // another holder keeps it from being had.
  static Result<FileLock> Hold(const std::filesystem::path& file, Kind kind);
  // The same without waiting: nothing when the lock cannot be had now.
  static Result<std::optional<FileLock>> TryHold(const std::filesystem::path& file, Kind kind);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a file descriptor on POSIX, a HANDLE on Windows
};

}  // namespace orvane::platform
