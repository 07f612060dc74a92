#include <windows.h>

#include "platform/file_stamp.hpp"
#include "platform/text_encoding.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_file.hpp"

namespace orvane::platform {

Result<FileStamp> StatFile(const std::string& path) {
  const auto name = PathFromUtf8(path);
  const OwnedHandle file(::CreateFileW(
      name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return Fail(LastWindowsError("stat", path));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return Fail(LastWindowsError("stat", path));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Fail("stat {}: not a regular file", path);
  return StampOf(file.get(), name);
}

}  // namespace orvane::platform
