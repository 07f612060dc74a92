// Whether the selected modpack's game server is online and who plays on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/context.hpp"

namespace orvane::game {

struct PlayersStatus {
  bool Online = false;
  std::optional<std::vector<std::string>> Players;  // none when nobody plays

  bool operator==(const PlayersStatus&) const = default;
};

// Asks the sync service for the players of modpack `id`. Any failure reads
// as offline with nobody playing.
PlayersStatus checkServerStatus(const Context& ctx, const std::string& id);

}  // namespace orvane::game
