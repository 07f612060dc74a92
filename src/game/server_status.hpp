// Whether the selected modpack's game server is online and who plays on it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sync/client.hpp"
#include "util/context.hpp"

namespace orvane::game {

struct PlayersStatus {
  bool Online = false;
  std::optional<std::vector<std::string>> Players;  // none when nobody plays

  bool operator==(const PlayersStatus&) const = default;
};

// Asks the sync service through `client` for the players of modpack `id`.
// Any failure, and no client, reads as offline with nobody playing.
PlayersStatus CheckServerStatus(const Context& ctx,
                                const std::shared_ptr<sync::TSyncClient>& client,
                                const std::string& id);

}  // namespace orvane::game
