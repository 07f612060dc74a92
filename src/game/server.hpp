// The modpack list and the selected modpack as the page receives them.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/loader/loader_kind.hpp"
#include "game/server_address.hpp"
#include "net/download_info.hpp"
#include "util/player_error.hpp"

namespace orvane::game {

struct ModpackVersions {
  std::string Minecraft;
  std::string Modpack;
  std::string Loader;

  bool operator==(const ModpackVersions&) const = default;
};

struct ModpackInfo {
  std::string Id;
  std::string Logo;
  std::string Name;
  std::string Description;
  ModpackVersions Versions;
  loader::LoaderKind Kind = loader::LoaderKind::Vanilla;
  std::vector<std::uint8_t> Hash;
  std::int64_t LastUpdated = 0;
  // The game server the game joins when it starts; not shown to the page.
  std::optional<ServerAddress> Server;

  // The game-version identifier that resolves this modpack's game version;
  // "<unknown>" for a kind this launcher does not have.
  std::string LauncherID() const;

  bool operator==(const ModpackInfo&) const = default;
};

// Where the selected modpack's preparation stands. Failed: the record's
// Error says why and the page offers a retry.
enum class ServerState { Selected, Validating, Downloading, Ready, Running, Failed };
inline constexpr std::array kServerStates = {ServerState::Selected,    ServerState::Validating,
                                             ServerState::Downloading, ServerState::Ready,
                                             ServerState::Running,     ServerState::Failed};
// The name the page reads: "", "validating", "downloading", "ready", "running", "error".
const char* ServerStateName(ServerState state);

struct ServerInfo {
  ModpackInfo Modpack;
  ServerState State = ServerState::Selected;
  net::Progress Progress;
  std::string Error;  // why the preparation failed; "error" key only when set
  // The same failure as the player reads it; "error_problem" key only when set.
  std::optional<PlayerError> Problem = std::nullopt;
  // The installed files of the last complete preparation checked out while
  // a host failed this one: offered beside the failure, and once taken the
  // game starts from them. "play_installed" key only when set.
  bool PlayInstalled = false;

  bool operator==(const ServerInfo&) const = default;
};

struct Server {
  bool ShowServersSelector = false;
  bool IsLoading = false;
  std::optional<std::vector<ModpackInfo>> List;  // null until first fetched
  std::optional<ServerInfo> Current;             // null when nothing is selected
  // Set while the list is the kept one (the sync service cannot be reached):
  // when it was fetched, in seconds since the epoch.
  std::optional<std::int64_t> OfflineListFetchedAt;

  bool operator==(const Server&) const = default;
};

void to_json(nlohmann::json& j, const ModpackVersions& v);
void to_json(nlohmann::json& j, const ModpackInfo& m);
void to_json(nlohmann::json& j, const ServerInfo& s);
void to_json(nlohmann::json& j, const Server& s);

}  // namespace orvane::game
