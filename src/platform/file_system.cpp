#include "platform/file_system.hpp"

namespace orvane {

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

Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative) {
  auto refuse = [&] {
    return Fail("path {:?} would leave its base folder {:?}", relative, base.string());
  };
  if (!IsContainedRelativePath(relative)) return refuse();
  std::filesystem::path joined = base / std::filesystem::path(relative);
  // The element check already keeps the join inside; this states the promise.
  const auto inside = joined.lexically_normal().lexically_relative(base.lexically_normal());
  if (inside.empty() || *inside.begin() == "..") return refuse();
  return joined;
}

}  // namespace orvane
