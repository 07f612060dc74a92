// A complete preparation of one modpack, kept in its game folder so that the
// game can start while the sync service and the metadata hosts cannot be
// reached: every file the preparation checked, with its size and SHA-1, and
// what the launch reads besides (the launcher id whose profile files are on
// disk, the runtime component, the server). Nothing in it is trusted until the
// files on disk are found to match it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/launcher.hpp"
#include "game/run.hpp"
#include "game/server.hpp"
#include "game/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::game {

struct KeptPreparation {
  loader::LoaderKind Kind = loader::LoaderKind::Vanilla;
  std::string Version;  // the launcher id the profile files resolve
  std::optional<ServerAddress> Server;
  std::string RuntimeComponent;  // empty when a community archive provides the runtime
  std::vector<CheckedFile> Files;

  bool operator==(const KeptPreparation&) const = default;
};

// Keeps in `launcher`'s game folder what its completed preparation of
// `modpack` checked, with the version's profile files and any file without a
// known digest or size as they are on disk now.
Result<> KeepPreparation(const Launcher& launcher, const ModpackInfo& modpack);

// The kept preparation in `gameDir`; nothing when there is none. A damaged
// file, or one naming a path outside its folders, is logged and ignored.
std::optional<KeptPreparation> ReadKeptPreparation(const std::filesystem::path& gameDir);

// The files of `kept` that are missing or do not hold their size and digest,
// checked without the network; the verification index of `gameDir` vouches
// for files unchanged since a preparation found them right, the rest are
// hashed.
Result<std::size_t> CountUnmatchedFiles(const KeptPreparation& kept,
                                        const std::filesystem::path& gameDir,
                                        const GameSettings& settings);

// A launcher that starts the game from `kept` without the network. Fails
// naming how many files do not match (UnmatchedFiles), when any does not.
Result<std::unique_ptr<Launcher>> KeptLauncher(const Context& ctx, const KeptPreparation& kept,
                                               const std::filesystem::path& gameDir,
                                               const GameSettings& settings);

}  // namespace orvane::game
