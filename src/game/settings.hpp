// What game preparation and launch are configured with: where game metadata
// and the Java runtime come from, and how the launcher names itself to the game.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "game/meta/settings.hpp"
#include "net/retry.hpp"

namespace orvane::game {

// The game window's size in pixels.
struct WindowSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const WindowSize&) const = default;
};

// Megabytes of memory the game gets unless the player chooses otherwise.
inline constexpr int kDefaultMemoryMB = 4092;

struct GameSettings {
  // Metadata hosts, the Fabric installer, the Java runtime and the traits of
  // the platform the game runs on.
  meta::MetaSettings meta;
  // How the launcher names itself to the game: the build's name and version.
  std::string launcherName;
  std::string launcherVersion;
  // The identifier the launcher is registered under, which the game is told
  // as its client id; empty leaves the option out.
  std::string clientId;
  // The window size the game starts with; none leaves it to the game.
  std::optional<WindowSize> windowSize;
  // Megabytes of memory the game gets (-Xmx and -Xms).
  int memoryMB = kDefaultMemoryMB;
  // Whether the game joins the modpack's server, when it names one, at start.
  bool joinServer = true;
  // How often the selected modpack's server status is fetched again.
  std::chrono::milliseconds statusInterval = std::chrono::seconds(30);
  // The pauses before each new try of a modpack list fetch that may pass.
  std::vector<std::chrono::milliseconds> listRetryPauses{net::kBackoffPauses.begin(),
                                                         net::kBackoffPauses.end()};
  // Hash every file of a preparation, trusting no verification index.
  bool verifyEveryFile = false;

  // "OrvaneLauncher 0.1.86": what the game is told its version is.
  std::string VersionText() const { return launcherName + " " + launcherVersion; }
};

}  // namespace orvane::game
