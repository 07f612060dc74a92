// What the player chooses in the settings panel, kept in a small JSON file in
// the configuration folder: the page's language, the game's memory and window
// size, joining the server on Play, and the last chosen modpack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/settings.hpp"
#include "util/error.hpp"

namespace orvane::app {

// The least memory the game may be given, in megabytes.
inline constexpr int kMinMemoryMB = 1024;

struct PlayerSettings {
  std::string language;  // "en", "ru" or "ua"; empty follows the system
  int memoryMB = game::kDefaultMemoryMB;
  std::optional<game::WindowSize> windowSize;  // none leaves it to the game
  bool joinServer = true;
  std::string lastModpack;  // chosen again at start; empty when none was
  bool operator==(const PlayerSettings&) const = default;

  // Carries the choices that concern the game into `game`, the memory at most
  // `machineMemoryMB` when known: a JVM asked for more cannot start.
  void ApplyTo(game::GameSettings& game, std::optional<std::int64_t> machineMemoryMB) const;
};

// The settings as JSON: language, memoryMB, windowWidth and windowHeight (0
// for none), joinServer, lastModpack.
nlohmann::json ToJSON(const PlayerSettings& settings);
// Reads settings written by ToJSON; a missing key keeps its default. Fails on
// a wrong type or a value out of range, naming the key. Memory is bounded by
// `machineMemoryMB` when known.
Result<PlayerSettings> SettingsFromJSON(const nlohmann::json& value,
                                        std::optional<std::int64_t> machineMemoryMB);

// The settings file, read once and written whole (atomically) at each change.
class SettingsFile {
 public:
  // Reads `path`; a missing file gives the defaults, a damaged one the
  // defaults and a log line.
  SettingsFile(std::filesystem::path path, std::optional<std::int64_t> machineMemoryMB);

  PlayerSettings Get() const;
  std::optional<std::int64_t> MachineMemoryMB() const { return machineMemoryMB_; }
  // The stored choices as the game gets them on this machine.
  void ApplyTo(game::GameSettings& game) const { Get().ApplyTo(game, machineMemoryMB_); }
  // Checks `value` as SettingsFromJSON does, keeps the last chosen modpack
  // and stores the rest.
  Result<PlayerSettings> Replace(const nlohmann::json& value);
  Result<> RememberModpack(const std::string& id);

 private:
  Result<> store(PlayerSettings settings);

  const std::filesystem::path path_;
  const std::optional<std::int64_t> machineMemoryMB_;
  mutable std::mutex mu_;
  PlayerSettings current_;
};

}  // namespace orvane::app
