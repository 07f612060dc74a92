/*
 * Builds errors from errno codes and creates folders with their missing parents, outermost first.
 */
#include "net/os_error.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace orvane::net {

Error osError(std::string_view op, std::string_view path, int code) {
  return Errorf("{} {}: {}", op, path, std::strerror(code));
}

Result<> makeDirs(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(osError("mkdir", dir, ENOTDIR));
  }
  const std::string parent = std::filesystem::path(dir).parent_path().string();
  // Ends the recursion: "a" has an empty parent, and "/" is its own.
  if (!parent.empty() && parent != dir) {
    if (auto made = makeDirs(parent); !made) return made;
  }
#ifdef _WIN32
  std::error_code ec;
  std::filesystem::create_directory(dir, ec);
  if (ec) return Fail(Errorf("mkdir {}: {}", dir, ec.message()));
#else
  if (::mkdir(dir.c_str(), 0755) != 0) {
    const int code = errno;
    // Someone else may have created the folder since the first check, which is success too; errno
    // is saved above because this stat may overwrite it.
    if (code == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Fail(osError("mkdir", dir, code));
  }
#endif
  return {};
}

}  // namespace orvane::net
