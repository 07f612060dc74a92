#include "game/meta/paths.hpp"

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

}  // namespace orvane::meta
