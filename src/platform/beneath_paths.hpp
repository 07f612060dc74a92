// What both systems' changes beneath a root share: the relative path they
// walk, and the error for a link met on the way.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// `path` as plain elements relative to `root` (empty: the current folder):
// `path` lies lexically under `root`, or is relative to an absolute `root`.
// Refused when it is empty, names `root` itself or climbs out of it.
Result<std::filesystem::path> RelativeBeneath(const std::filesystem::path& root,
                                              const std::filesystem::path& path);

// The error for a link met at `at` while working on `path`.
Error LinkError(std::string_view op, const std::filesystem::path& path,
                const std::filesystem::path& at);

// Success when a link at `link` to `target` (relative to the link's folder)
// would name something strictly inside `root`, resolved through the links
// already there; refused as well for a target that climbs with ".." past an
// element that does not exist yet (what it would climb from is not known).
Result<> CheckLinkTarget(const std::filesystem::path& root, const std::filesystem::path& link,
                         const std::filesystem::path& target);

}  // namespace orvane::platform
