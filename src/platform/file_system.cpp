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
  // One pass, since every file of an install comes through here.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    const char c = i < relative.size() ? relative[i] : '/';
    if (c == '\\' || c == ':' || c == '\0') return false;
    if (c != '/') continue;
    const auto element = relative.substr(start, i - start);
    if (element.empty() || element == "." || element == "..") return false;
    start = i + 1;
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
  // Plain elements only, so the join cannot leave the base, whatever the base.
  if (!IsContainedRelativePath(relative))
    return Fail("path {:?} would leave its base folder {:?}", relative, base.string());
  // Joined as text and parsed once: far cheaper than joining element by element.
  std::filesystem::path::string_type joined = base.native();
  if (!joined.empty() && joined.back() != std::filesystem::path::preferred_separator)
    joined += std::filesystem::path::preferred_separator;
  joined.append(relative.begin(), relative.end());
  return std::filesystem::path(std::move(joined));
}

}  // namespace orvane::platform
