#include <windows.h>

#include "platform/file_walk.hpp"
#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace {

// Deeper trees are not the launcher's.
constexpr int kMaxDepth = 64;

struct Walk {
  const std::function<bool(std::string_view)>& wanted;
  const std::function<void(const std::string&)>& visit;

  void Folder(const std::wstring& folder, const std::string& path, int depth) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::string utf8 = Utf8FromUtf16(name);
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!isFolder) {
        if (wanted(utf8)) visit(path + "\\" + utf8);
      } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                 depth < kMaxDepth) {
        // A link or junction to a folder is never followed.
        Folder(folder + L"\\" + std::wstring(name), path + "\\" + utf8, depth + 1);
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
};

}  // namespace

void ForEachFileNamed(const std::string& root,
                      const std::function<bool(std::string_view name)>& wanted,
                      const std::function<void(const std::string& path)>& visit) {
  std::string path = root;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  Walk{wanted, visit}.Folder(Utf16FromUtf8(path), path, 0);
}

}  // namespace orvane::platform
