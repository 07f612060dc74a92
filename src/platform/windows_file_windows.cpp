/*
 * Opens files and folders by handle and answers questions about them from the handle rather than
 * from the name. OpenParentBeneath splits a path into a parent and a name, OpenFolderBeneath walks
 * to that parent one element at a time, and heldFolderAt opens each element, makes it if asked and
 * refuses links. That refusal rests on two tests: the reparse attribute, and ResolvesAsNamed,
 * which compares the resolved names FinalPathOf reads. The handles gathered on the way stay open
 * in HeldFolders until the caller drops it.
 */
#include "platform/beneath_paths.hpp"
#include "platform/system_error.hpp"
#include "platform/windows_error.hpp"
#include "platform/windows_file.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {

// 100-nanosecond ticks since 1601 as nanoseconds since 1970, as POSIX counts.
std::int64_t unixNanoseconds(std::int64_t ticks) {
  // The constant is 11,644,473,600 seconds in ticks. A value 10,000,000 ticks above it gives
  // 1,000,000,000 ns, one second into 1970.
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  return (ticks - kTicksTo1970) * 100;
}

std::int64_t ticksOf(const FILETIME& time) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 5 give 4,294,967,301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// The same path, as Windows compares names: without regard to case.
bool samePath(const fs::path& a, const fs::path& b) {
  const std::wstring& left = a.native();
  const std::wstring& right = b.native();
  // A failed comparison returns 0, which is not CSTR_EQUAL, so it counts as different names and
  // heldFolderAt refuses the folder.
  return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// A folder to hold: attributes only, others may read and write in it but not
// move or remove it meanwhile.
OwnedHandle holdFolder(const fs::path& path) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return OpenItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS);
}

// Holds `path` as a folder that is not a link.
Result<OwnedHandle> heldFolderAt(const fs::path& path, bool make) {
  OwnedHandle folder = holdFolder(path);
  // Only a missing last element is made: a missing folder above it gives ERROR_PATH_NOT_FOUND and
  // fails below.
  if (!folder && make && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    // The name may have been made since the first open. That is accepted, because the second open
    // and the checks after it judge whatever is there now.
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return Fail(LastWindowsError("mkdir", path.string()));
    folder = holdFolder(path);
  }
  if (!folder) return Fail(LastWindowsError("open", path.string()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(folder.get(), &info))
    return Fail(LastWindowsError("stat", path.string()));
  // Tested before the folder attribute, since a link to a folder can carry both.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return Fail(LinkError("open", path, path));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return Fail(WindowsError("open", path.string(), ERROR_DIRECTORY));
  auto named = ResolvesAsNamed(folder.get(), path);
  if (!named) return Fail(named.error());
  if (!*named) return Fail(LinkError("open", path, path));
  return folder;
}

}  // namespace

// A failed open gives an empty owner and leaves the reason in GetLastError, to be read before
// another call replaces it.
OwnedHandle OpenItself(const fs::path& path, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags) {
  return OwnedHandle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                   flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

Result<bool> IsReparsePoint(HANDLE item, const fs::path& path) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(item, FileBasicInfo, &basic, sizeof basic))
    return Fail(LastWindowsError("stat", path.string()));
  return (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Result<FileStamp> StampOf(HANDLE file, const fs::path& path) {
  // Two queries are needed: the first structure has no change time, the second no size, file index
  // or volume serial.
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return Fail(LastWindowsError("stat", path.string()));
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  stamp.mtimeNs = unixNanoseconds(ticksOf(info.ftLastWriteTime));
  // The change time moves with every change of content or metadata; the
  // write time alone can be put back.
  stamp.ctimeNs = unixNanoseconds(basic.ChangeTime.QuadPart);
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.device = info.dwVolumeSerialNumber;
  return stamp;
}

Result<fs::path> FinalPathOf(HANDLE item, const fs::path& path) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // On success the length leaves out the closing NUL, so it is below the buffer's size.
    // Otherwise it is the size needed, and the loop asks again, as often as the name has grown
    // meanwhile.
    const DWORD length =
        ::GetFinalPathNameByHandleW(item, name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return Fail(LastWindowsError("resolve", path.string()));
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length);  // the size it needs, its end included
  }
  // "\\?\C:\..." and "\\?\UNC\server\share\..." as ordinary paths.
  constexpr std::wstring_view kLong = L"\\\\?\\";
  constexpr std::wstring_view kShare = L"\\\\?\\UNC\\";
  // The share prefix is tested first because it begins with the other one: \\?\UNC\server\share\a
  // becomes \\server\share\a, and \\?\C:\a becomes C:\a.
  if (name.starts_with(kShare)) return fs::path(L"\\\\" + name.substr(kShare.size()));
  if (name.starts_with(kLong)) return fs::path(name.substr(kLong.size()));
  return fs::path(name);
}

Result<bool> ResolvesAsNamed(HANDLE item, const fs::path& path) {
  auto itself = FinalPathOf(item, path);
  if (!itself) return Fail(itself.error());
  const fs::path folderPath = path.parent_path();
  // Opened without FILE_FLAG_OPEN_REPARSE_POINT, unlike in OpenItself, so a link at the folder is
  // followed and only the last element is put to the test.
  const OwnedHandle folder(::CreateFileW(folderPath.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  if (!folder) return Fail(LastWindowsError("open", folderPath.string()));
  auto folderFinal = FinalPathOf(folder.get(), folderPath);
  if (!folderFinal) return Fail(folderFinal.error());
  // If D:\g resolves to E:\real, the item at D:\g\mods must resolve to E:\real\mods; anything else
  // means that mods itself led elsewhere.
  return samePath(*itself, *folderFinal / path.filename());
}

Result<HeldFolders> OpenFolderBeneath(const fs::path& root, const fs::path& relative, bool make) {
  HeldFolders held;
  held.path = root.empty() ? fs::path(".") : root;
  // The root itself is taken as it resolves.
  OwnedHandle top(::CreateFileW(held.path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A missing root fails even with `make`, which applies only to the elements below it.
  if (!top) return Fail(LastWindowsError("open", root.string()));
  held.chain.push_back(std::move(top));
  for (const auto& element : relative) {
    if (element.empty() || element == ".") continue;
    // For root C:\g and relative mods\a the chain ends with three handles: C:\g, C:\g\mods and
    // C:\g\mods\a. An early return closes those gathered so far but leaves folders already made.
    held.path /= element;
    auto folder = heldFolderAt(held.path, make);
    if (!folder) return Fail(folder.error());
    held.chain.push_back(std::move(*folder));
  }
  return held;
}

Result<ParentBeneath> OpenParentBeneath(const fs::path& root, const fs::path& path,
                                        bool makeFolders) {
  auto relative = RelativeBeneath(root, path);
  if (!relative) return Fail(relative.error());
  auto folder = OpenFolderBeneath(root, relative->parent_path(), makeFolders);
  if (!folder) return Fail(folder.error());
  // Joined before the folder is moved into the result, which would take its path along. The item
  // at this name is neither opened nor checked here.
  fs::path full = folder->path / relative->filename();
  return ParentBeneath{std::move(*folder), std::move(full)};
}

}  // namespace orvane::platform
