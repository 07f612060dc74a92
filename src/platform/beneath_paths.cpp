/*
 * Decides whether a path or a link's target stays beneath a root. RelativeBeneath compares the
 * paths as text and touches no file, so it cannot notice links; CheckLinkTarget resolves what
 * exists on disk to see where a new link would lead.
 */
#include "platform/beneath_paths.hpp"

#include <cerrno>
#include <system_error>

#include "platform/file_system.hpp"
#include "platform/system_error.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

Result<fs::path> RelativeBeneath(const fs::path& root, const fs::path& path) {
  // A relative path under an absolute root is read from the root.
  const bool fromRoot = root.is_absolute() && !path.is_absolute();
  // With root /g, the path /g/a/../b gives "b", while /g/../x gives "../x" and is refused below.
  const fs::path relative = fromRoot ? path.lexically_normal()
                                     : path.lexically_normal().lexically_relative(
                                           root.empty() ? fs::path(".") : root.lexically_normal());
  // Normalising leaves ".." only at the front, so the first element tells.
  const bool climbs = !relative.empty() && *relative.begin() == "..";
  if (relative.empty() || relative == "." || relative.is_absolute() || climbs)
    return Fail("path {} is not beneath {}", path.string(), root.string());
  return relative;
}

Error LinkError(std::string_view op, const fs::path& path, const fs::path& at) {
  return Errorf("{} {}: {} is a link, which is not followed here", op, path.string(), at.string())
      .With(LinkRefused{})
      .With(SystemCode{std::error_code(ELOOP, std::generic_category())});
}

Result<> CheckLinkTarget(const fs::path& root, const fs::path& link, const fs::path& target) {
  const auto refused = [&] {
    return Fail("link {}: its target {:?} leads outside {}", link.string(), target.string(),
                root.string());
  };
  // On Windows "C:x" has a root name without being absolute, so it needs its own test.
  if (target.empty() || target.is_absolute() || target.has_root_name()) return refused();
  // The root is resolved too, since one reached through a link would otherwise not match the
  // resolved target.
  const auto resolvedRoot = ResolveExisting(root);
  const auto resolved = ResolveExisting(link.parent_path() / target, ClimbAfterMissing::Refused);
  if (!resolvedRoot || !resolved || *resolved == *resolvedRoot ||
      !IsInside(*resolved, *resolvedRoot))
    return refused();
  return {};
}

}  // namespace orvane::platform
