// The modpacks the sync service offers to players, as the page lists them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/server.hpp"
#include "sync/client.hpp"
#include "sync/tsync_pb.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::game {

// The visible modpacks of an answer, in order. Modpacks whose id is not a
// plain folder name are left out (logged at warning).
std::vector<ModpackInfo> VisibleModpacks(const pb::ModpackList& list);

// Asks `client` for every modpack (failing at once while the channel is not
// ready) and returns the visible ones. Failures, and no client, are logged
// and returned.
Result<std::vector<ModpackInfo>> FetchModpacks(const Context& ctx,
                                               const std::shared_ptr<sync::TSyncClient>& client);

}  // namespace orvane::game
