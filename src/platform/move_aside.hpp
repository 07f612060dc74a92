// Keeping a file for inspection under a new name without ever replacing an
// earlier one kept the same way.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// Renames `file` to the first free name of `file` + `suffix`, then
// `file` + `suffix` + ".1", ".2", ...; an existing file is never replaced.
// Returns the new name.
Result<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string_view suffix);

}  // namespace orvane::platform
