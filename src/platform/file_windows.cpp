#include <windows.h>

#include <climits>

#include "platform/beneath_paths.hpp"
#include "platform/file.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_file.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// Others may read, write, rename and remove a file the launcher holds, as on
// POSIX systems.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Opens `path`; with `itself`, the name itself, and a link there is refused.
Result<OwnedHandle> openFile(const fs::path& path, File::Access access, bool itself) {
  const DWORD wanted = access == File::Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (access == File::Access::ReadWrite || access == File::Access::Truncate)
    disposition = OPEN_ALWAYS;
  if (access == File::Access::CreateNew) disposition = CREATE_NEW;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  OwnedHandle file(
      ::CreateFileW(path.c_str(), wanted, kShareAll, nullptr, disposition, flags, nullptr));
  if (!file) return Fail(LastWindowsError("open", path.string()));
  if (itself) {
    auto link = IsReparsePoint(file.get(), path);
    if (!link) return Fail(link.error());
    if (*link) return Fail(LinkError("open", path, path));
  }
  if (access == File::Access::Truncate) {
    FILE_END_OF_FILE_INFO end{};
    if (!::SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end))
      return Fail(LastWindowsError("truncate", path.string()));
  }
  return file;
}

}  // namespace

Result<File> File::Open(const fs::path& path, Access access, unsigned) {
  auto file = openFile(path, access, access != Access::Read);
  if (!file) return Fail(file.error());
  return File(reinterpret_cast<std::intptr_t>(file->release()), path);
}

Result<File> File::OpenBeneath(const fs::path& root, const fs::path& path, Access access,
                               unsigned) {
  auto parent = OpenParentBeneath(root, path);
  if (!parent) return Fail(parent.error());
  auto file = openFile(parent->full, access, true);
  if (!file) return Fail(file.error());
  return File(reinterpret_cast<std::intptr_t>(file->release()), parent->full);
}

File::File(std::intptr_t handle, fs::path path) : handle_(handle), path_(std::move(path)) {}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(handleOf(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

Result<std::size_t> File::Read(std::span<char> buffer) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), INT_MAX));
  if (!::ReadFile(handleOf(handle_), buffer.data(), wanted, &got, nullptr)) {
    if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return Fail(LastWindowsError("read", path_.string()));
  }
  return static_cast<std::size_t>(got);
}

// A synchronous handle moves its place with every read, so the place is put
// back afterwards.
Result<std::size_t> File::ReadAt(std::span<char> buffer, std::int64_t offset) {
  LARGE_INTEGER place{}, none{};
  if (!::SetFilePointerEx(handleOf(handle_), none, &place, FILE_CURRENT))
    return Fail(LastWindowsError("seek", path_.string()));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), INT_MAX));
  const bool read = ::ReadFile(handleOf(handle_), buffer.data(), wanted, &got, &at) ||
                    ::GetLastError() == ERROR_HANDLE_EOF;
  const Error failure = LastWindowsError("read", path_.string());
  ::SetFilePointerEx(handleOf(handle_), place, nullptr, FILE_BEGIN);
  if (!read) return Fail(failure);
  return static_cast<std::size_t>(got);
}

Result<> File::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
    if (!::WriteFile(handleOf(handle_), bytes.data(), size, &written, nullptr))
      return Fail(LastWindowsError("write", path_.string()));
    bytes.remove_prefix(written);
  }
  return {};
}

Result<> File::Seek(std::int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!::SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN))
    return Fail(LastWindowsError("seek", path_.string()));
  return {};
}

Result<> File::Resize(std::int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!::SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &end, sizeof end))
    return Fail(LastWindowsError("truncate", path_.string()));
  return {};
}

Result<> File::Sync() {
  if (!::FlushFileBuffers(handleOf(handle_))) return Fail(LastWindowsError("sync", path_.string()));
  return {};
}

Result<FileStamp> File::Stamp() const {
  return StampOf(handleOf(handle_), path_);
}

Result<std::int64_t> File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handleOf(handle_), &size))
    return Fail(LastWindowsError("stat", path_.string()));
  return static_cast<std::int64_t>(size.QuadPart);
}

// Windows has no permission bits: a new file takes its folder's access
// rules, which in the user's profile are the user's own.
Result<> File::SetMode(unsigned) {
  return {};
}

void File::AdviseSequentialRead() {}

Result<> File::Close() {
  if (handle_ == -1) return {};
  if (!::CloseHandle(handleOf(std::exchange(handle_, -1))))
    return Fail(LastWindowsError("close", path_.string()));
  return {};
}

}  // namespace orvane::platform
