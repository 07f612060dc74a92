// Where a modpack's game lives: the application cache folder, then
// "instances", then the modpack's id. The id comes from the sync service, so
// it must be one plain folder name; anything else would put the game, and the
// removal of stray mods, somewhere else on the player's disk.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace orvane::game {

// The game folder of `modpackId` under `cacheDir`, or an error when the id is
// not a plain folder name.
Result<std::filesystem::path> GameFolder(const std::filesystem::path& cacheDir,
                                         std::string_view modpackId);

}  // namespace orvane::game
