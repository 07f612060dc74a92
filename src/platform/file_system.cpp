#include "platform/file_system.hpp"

#include <type_traits>

#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {
// The backslash on Windows, where the game's paths are joined with it.
constexpr char kNativeSeparator = static_cast<char>(fs::path::preferred_separator);
}  // namespace

bool IsContainedRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  // One pass, since every file of an install comes through here.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    const char c = i < relative.size() ? relative[i] : '/';
    const bool separator = c == '/' || c == kNativeSeparator;
    if (!separator && (c == '\\' || c == ':' || c == '\0')) return false;
    if (!separator) continue;
    const auto element = relative.substr(start, i - start);
    if (element.empty() || element == "." || element == "..") return false;
    start = i + 1;
  }
  return true;
}

bool IsPlainName(std::string_view name) {
  return IsContainedRelativePath(name) && name.find('/') == std::string_view::npos &&
         name.find(kNativeSeparator) == std::string_view::npos;
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& base) {
  const auto inside = path.lexically_normal().lexically_relative(base.lexically_normal());
  return !inside.empty() && *inside.begin() != "..";
}

bool ResolvesInside(const fs::path& root, const fs::path& path) {
  const auto resolvedRoot = ResolveExisting(root);
  const auto resolved = ResolveExisting(path);
  return resolvedRoot && resolved && IsInside(*resolved, *resolvedRoot);
}

Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative) {
  // Plain elements only, so the join cannot leave the base, whatever the base.
  if (!IsContainedRelativePath(relative))
    return Fail("path {:?} would leave its base folder {:?}", relative, base.string());
  // Joined as text and parsed once: far cheaper than joining element by
  // element. The name is UTF-8, which Windows' paths take as UTF-16.
  std::filesystem::path::string_type joined = base.native();
  if (!joined.empty() && joined.back() != std::filesystem::path::preferred_separator)
    joined += std::filesystem::path::preferred_separator;
  joined += PathFromUtf8(relative).native();
  return std::filesystem::path(std::move(joined));
}

Result<std::string> SafeJoinText(const std::string& base, std::string_view relative) {
  if constexpr (std::is_same_v<fs::path::value_type, char>) {
    if (!IsContainedRelativePath(relative))
      return Fail("path {:?} would leave its base folder {:?}", relative, base);
    std::string joined;
    joined.reserve(base.size() + 1 + relative.size());
    joined = base;
    constexpr char separator = static_cast<char>(fs::path::preferred_separator);
    if (!joined.empty() && joined.back() != separator) joined += separator;
    joined += relative;
    return joined;
  } else {
    auto joined = SafeJoin(base, relative);
    if (!joined) return Fail(joined.error());
    return joined->string();
  }
}

}  // namespace orvane::platform
