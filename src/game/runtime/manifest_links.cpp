#include "game/runtime/manifest_links.hpp"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::runtime {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

bool isLink(const ComponentManifest& manifest, const std::string& path) {
  const auto found = manifest.Files.find(path);
  return found != manifest.Files.end() && found->second.Type == "link";
}

std::vector<std::string> elementsOf(std::string_view path) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start <= path.size();) {
    const auto slash = std::min(path.find('/', start), path.size());
    out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& elements) {
  std::string out;
  for (const auto& element : elements) out += (out.empty() ? "" : "/") + element;
  return out;
}

bool isRelativeTarget(std::string_view target) {
  return !target.empty() && target.front() != '/' &&
         target.find_first_of(std::string_view("\\:\0", 3)) == std::string_view::npos;
}

// Where the elements `pending` lead from the runtime's folder, each link of
// the manifest among them replaced by its target as the system would; nothing
// when they climb out of the folder, a target is not relative, or links loop.
std::optional<std::vector<std::string>> resolve(const ComponentManifest& manifest,
                                                std::deque<std::string> pending) {
  std::vector<std::string> at;
  int hops = 0;
  while (!pending.empty()) {
    std::string element = std::move(pending.front());
    pending.pop_front();
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (at.empty()) return std::nullopt;
      at.pop_back();
      continue;
    }
    at.push_back(std::move(element));
    const auto found = manifest.Files.find(joined(at));
    if (found == manifest.Files.end() || found->second.Type != "link") continue;
    const auto& target = found->second.Target;
    if (++hops > kMaxLinkHops || !isRelativeTarget(target)) return std::nullopt;
    at.pop_back();
    const auto elements = elementsOf(target);
    pending.insert(pending.begin(), elements.begin(), elements.end());
  }
  return at;
}

}  // namespace

Result<> CheckManifestLinks(const ComponentManifest& manifest) {
  for (const auto& [path, entry] : manifest.Files) {
    auto elements = elementsOf(path);
    for (std::size_t n = 1; n < elements.size(); ++n) {
      const auto above = joined({elements.begin(), elements.begin() + n});
      if (isLink(manifest, above))
        return Fail("the runtime's entry {:?} lies beneath its link {:?}", path, above);
    }
    if (entry.Type != "link") continue;
    // Names, not the bindings: clang before 16 cannot capture structured bindings.
    const auto refused = [&name = path, &to = entry.Target] {
      return Fail("the runtime's link {:?} points outside it, to {:?}", name, to);
    };
    if (!isRelativeTarget(entry.Target)) return refused();
    elements.pop_back();
    const auto target = elementsOf(entry.Target);
    elements.insert(elements.end(), target.begin(), target.end());
    const auto leads = resolve(manifest, {elements.begin(), elements.end()});
    if (!leads || leads->empty()) return refused();
  }
  return {};
}

}  // namespace orvane::runtime
