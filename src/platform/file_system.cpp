#include "platform/file_system.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace orvane::platform {

Error SystemError(std::string_view op, std::string_view path, int code) {
  return Errorf("{} {}: {}", op, path, std::strerror(code));
}

Result<> MakeDirs(const std::filesystem::path& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(SystemError("mkdir", dir.string(), ENOTDIR));
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto made = MakeDirs(dir.parent_path(), mode); !made) return made;
  }
  if (::mkdir(dir.c_str(), mode) != 0) {
    const int code = errno;
    // Made meanwhile by someone else: fine when it is a folder now.
    if (code == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Fail(SystemError("mkdir", dir.string(), code));
  }
  return {};
}

bool IsContainedRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const auto element = relative.substr(start, end - start);
    if (element.empty() || element == "." || element == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsPlainName(std::string_view name) {
  return IsContainedRelativePath(name) && name.find('/') == std::string_view::npos;
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& base) {
  const auto inside = path.lexically_normal().lexically_relative(base.lexically_normal());
  return !inside.empty() && *inside.begin() != "..";
}

Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative) {
  auto refuse = [&] {
    return Fail("path {:?} would leave its base folder {:?}", relative, base.string());
  };
  if (!IsContainedRelativePath(relative)) return refuse();
  std::filesystem::path joined = base / std::filesystem::path(relative);
  // The element check already keeps the join inside; this states the promise.
  if (!IsInside(joined, base)) return refuse();
  return joined;
}

}  // namespace orvane::platform
