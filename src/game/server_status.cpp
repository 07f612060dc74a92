/*
 * Makes one ListPlayers call and maps the answer; a failed call is logged, since the caller cannot
 * tell it from an offline server.
 */
#include "game/server_status.hpp"

#include "util/log.hpp"

namespace orvane::game {

PlayersStatus CheckServerStatus(const Context& ctx,
                                const std::shared_ptr<sync::TSyncClient>& client,
                                const std::string& id) {
  if (!client) return {};
  pb::ModpackID request;
  request.set_id(id);
  auto answer = client->ListPlayers(ctx, request, {sync::FailFast{}});
  if (!answer) {
    log::Warning("unable to get server status of {}: {}", id, answer.error());
    return {};
  }
  PlayersStatus status{answer->online(), std::nullopt};
  // An empty list leaves Players unset, so an online server without players gives {true, none}.
  if (answer->players_size() > 0)
    status.Players = std::vector<std::string>(answer->players().begin(), answer->players().end());
  return status;
}

}  // namespace orvane::game
