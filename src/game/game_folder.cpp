/*
 * Checks that a modpack id is a plain name and only then joins it below the cache's instances
 * folder, so a refused id gives an error and no path.
 */
#include "game/game_folder.hpp"

#include "platform/file_system.hpp"

namespace orvane::game {

Result<std::filesystem::path> GameFolder(const std::filesystem::path& cacheDir,
                                         std::string_view modpackId) {
  if (!platform::IsPlainName(modpackId))
    return Fail("unable to find the game folder of modpack {:?}: not a plain folder name",
                modpackId);
  return platform::SafeJoin(cacheDir / "instances", modpackId);
}

}  // namespace orvane::game
