// The modpacks the sync service offers to players, as the page lists them.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/server.hpp"
#include "net/retry.hpp"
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

// FetchModpacks, tried again after each of `pauses` while the service's
// failure may pass (unreachable, slow or busy); other failures end it at once.
Result<std::vector<ModpackInfo>> FetchModpacksWithRetry(
    const Context& ctx, const std::shared_ptr<sync::TSyncClient>& client,
    std::span<const std::chrono::milliseconds> pauses);

}  // namespace orvane::game
