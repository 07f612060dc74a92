#include "game/meta/paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvane::meta {

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::filesystem::path joined;
  for (auto part : parts) {
    if (part.empty()) continue;
    joined /= std::filesystem::path(part);
  }
  if (joined.empty()) return ".";
  auto text = joined.lexically_normal().make_preferred().string();
  // A cleaned path keeps no separator at its end, except a root on its own.
  while (text.size() > 1 && text.back() == std::filesystem::path::preferred_separator)
    text.pop_back();
  return text;
}

Result<> MkdirAll(const std::string& path, mode_t mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail("mkdir {}: {}", path, std::strerror(ENOTDIR));
  }
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && parent != std::filesystem::path(path)) {
    if (auto r = MkdirAll(parent.string(), mode); !r) return r;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    const int err = errno;
    // Lost a race with another creator: fine when a folder is there now.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Fail("mkdir {}: {}", path, std::strerror(err));
  }
  return {};
}

}  // namespace orvane::meta
