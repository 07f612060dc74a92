// Connects the logged-in state's background work to game preparation and
// launch: the modpack list, the preparation of the selected modpack, the game
// itself, and the polling of the selected modpack's server status.
#pragma once

#include <functional>

#include "flow/services.hpp"
#include "game/settings.hpp"
#include "sync/client.hpp"
#include "util/context.hpp"

namespace orvane::app {

// Fills `modpackListTask`, `fullPrepare`, `keptCheck` and `gameTask` of `services`, which
// talk to the sync service through `client`. Game folders live under
// services.cacheDir, which must be set already. Once a modpack is selected its
// server status is fetched at once and every settings.statusInterval (30
// seconds) until the context ends, and posted as ServerStatus. Each live
// modpack list is kept in services.cacheDir; while the sync service cannot be
// reached the kept list is posted instead and the live one is fetched again at
// the same interval. A modpack selected from the kept list is checked against
// the preparation its last complete preparation kept (keptCheck), and Play
// starts it from there, as it does a modpack whose failed preparation offered
// the installed files. A start that never runs the game posts GameNotStarted
// before StopGame. Each preparation and launch first passes its copy of
// `settings` through `applyPlayerSettings`, when given, so the player's latest
// choices reach it.
void WireGameServices(flow::Services& services, std::shared_ptr<sync::TSyncClient> client,
                      const game::GameSettings& settings,
                      std::function<void(game::GameSettings&)> applyPlayerSettings = nullptr);

}  // namespace orvane::app
