// The one check that names from the network (modpack ids, manifest entries,
// archive entries, paths in game metadata) pass before they become paths.
// It refuses the same things on every platform, so a name that is harmless
// here cannot reach a Windows player as a drive or a "\"-separated climb.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace orvane {

// Whether `relative` ("/"-separated) names something inside any folder it is
// joined to: not empty, not absolute, no drive or volume prefix (no ":"), no
// backslash, no NUL, and no empty, "." or ".." element.
bool IsContainedRelativePath(std::string_view relative);

// Whether `name` is a single such element: one file or folder name.
bool IsPlainName(std::string_view name);

// `base` joined with `relative`, when `relative` passes the check above and
// the cleaned result stays under the cleaned `base`.
Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative);

}  // namespace orvane
