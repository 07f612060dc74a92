// The user's cache and configuration folders.
#pragma once

#include <filesystem>

#include "util/error.hpp"

namespace orvane::platform {

// $XDG_CACHE_HOME, else ~/.cache; made (0700) when it does not exist yet. On
// Windows the local application-data folder.
Result<std::filesystem::path> UserCacheDir();
// $XDG_CONFIG_HOME, else ~/.config; made (0700) when it does not exist yet. On
// Windows the roaming application-data folder.
Result<std::filesystem::path> UserConfigDir();
// The running executable.
Result<std::filesystem::path> ExecutablePath();

}  // namespace orvane::platform
