/*
 * Implements the lock with LockFileEx on a handle opened anew for each request, so holders within
 * one process exclude each other too. The helper opens and locks; Hold and TryHold move the raw
 * handle into a FileLock, which closes it when it ends. A value of -1 marks a FileLock that has
 * been moved from.
 */
#include <windows.h>

#include <utility>

#include "platform/file_lock.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_handle.hpp"

namespace orvane::platform {

namespace {

// Opens `file` and locks its first byte (LockFileEx locks ranges; one byte
// stands for the file); nothing when `wait` is false and it is taken.
Result<std::optional<OwnedHandle>> lock(const std::filesystem::path& file, FileLock::Kind kind,
                                        bool wait) {
  // Shares everything, so that other holders can open the file too and the contest is settled by
  // the lock, not by the open. OPEN_ALWAYS makes a missing file.
  OwnedHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return Fail(LastWindowsError("open", file.string()));
  // Without the exclusive flag LockFileEx takes a shared lock.
  DWORD flags = kind == FileLock::Kind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  // Zeroed, it sets the range's start to offset 0. The range may lie past the end, so an empty
  // file can be locked.
  OVERLAPPED at{};
  if (!::LockFileEx(handle.get(), flags, 0, 1, 0, &at)) {
    // Only this code means that another holder is in the way; other failures are reported as
    // errors.
    if (!wait && ::GetLastError() == ERROR_LOCK_VIOLATION) return std::optional<OwnedHandle>();
    return Fail(LastWindowsError("lock", file.string()));
  }
  return std::optional<OwnedHandle>(std::move(handle));
}

// Closing the handle lets go of its lock.
void close(std::intptr_t handle) {
  if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace

Result<FileLock> FileLock::Hold(const std::filesystem::path& file, Kind kind) {
  auto held = lock(file, kind, true);
  if (!held) return Fail(held.error());
  // release gives up ownership without closing; if the OwnedHandle closed it, the lock would be
  // gone on return.
  return FileLock(reinterpret_cast<std::intptr_t>((*held)->release()));
}

Result<std::optional<FileLock>> FileLock::TryHold(const std::filesystem::path& file, Kind kind) {
  auto held = lock(file, kind, false);
  if (!held) return Fail(held.error());
  if (!*held) return std::optional<FileLock>();
  return std::optional<FileLock>(FileLock(reinterpret_cast<std::intptr_t>((*held)->release())));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Lets go of the current lock first; a moved-from -1 is ignored.
    close(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  close(handle_);
}

}  // namespace orvane::platform
