/*
 * Walks a folder tree depth first through open descriptors, handing accepted paths to the caller's
 * callback. All levels of the recursion share one path string, which each folder extends for an
 * entry and cuts back afterwards.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_walk.hpp"

namespace orvane::platform {

namespace {

// Each level holds one open folder; deeper trees are not the launcher's.
constexpr int kMaxDepth = 64;

// Holds references to the caller's functions, so it must not outlive the call that made it.
struct Walk {
  const std::function<bool(std::string_view)>& wanted;
  const std::function<void(const std::string&)>& visit;
  std::string path;

  // Takes over `folderFd`.
  void Folder(int folderFd, int depth) {
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
      ::close(folderFd);
      return;
    }
    const std::size_t length = path.size();
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool isFolder = entry->d_type == DT_DIR;
      // Some file systems do not report the entry's type; only then is a stat needed.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        isFolder = S_ISDIR(st.st_mode);
      }
      // Drops the previous entry: with "/a" the length is 2, so "/a/x" becomes "/a" again before
      // "/y" is added.
      path.resize(length);
      path += '/';
      path += name;
      if (!isFolder) {
        if (wanted(name)) visit(path);
      } else if (depth < kMaxDepth) {
        // O_NOFOLLOW makes the open fail if the folder has been swapped for a link since it was
        // listed.
        const int fd = ::openat(::dirfd(folder), entry->d_name,
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) Folder(fd, depth + 1);
      }
    }
    path.resize(length);
    ::closedir(folder);
  }
};

}  // namespace

void ForEachFileNamed(const std::string& root,
                      const std::function<bool(std::string_view name)>& wanted,
                      const std::function<void(const std::string& path)>& visit) {
  // Without O_NOFOLLOW, so `root` itself may be a link.
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Walk walk{wanted, visit, root};
  while (walk.path.size() > 1 && walk.path.back() == '/') walk.path.pop_back();
  walk.Folder(fd, 0);
}

}  // namespace orvane::platform
