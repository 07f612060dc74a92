// A launcher for one modpack: its resolved game version, its file list from
// the sync service, its game folder and a download scheduler that already
// knows every file still to fetch. It brings the files up to date
// (SmartDownload) and starts the game (Run).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game/credential.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game/natives_folder.hpp"
#include "game/runtime/provide.hpp"
#include "game/server_address.hpp"
#include "game/settings.hpp"
#include "net/download_info.hpp"
#include "net/scheduler.hpp"
#include "sync/client.hpp"
#include "sync/tsync_pb.hpp"
#include "util/channel.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::game {

// The folders a preparation checks files in.
enum class FileBase { GameRoot, GameFolder, Runtime };

// A file a preparation checks: its path under its base folder, its digest
// (all zero when none is known) and size (0 when unknown).
struct CheckedFile {
  FileBase base = FileBase::GameRoot;
  std::string path;
  net::Sha1Digest sha1{};
  std::int64_t size = 0;

  bool operator==(const CheckedFile&) const = default;
};

// The verification index of a game folder: what its last preparation found
// right, so the next one hashes only what changed.
inline constexpr const char* kVerifyIndexName = ".orvane-index";

class Launcher {
 public:
  static constexpr int kRAM = kDefaultMemoryMB;
  const int RAM;  // megabytes for the game, as the settings ask

  // Builds a launcher for `mc`, registering the client jar, the libraries and
  // their native archives, the logging configuration, the assets, the files
  // of the version's Java
  // runtime unless a community archive provides it and, with a manifest, the
  // modpack's files under `gameDir`, fetched through `client`. Only the
  // libraries this system's rules allow are registered. The game joins
  // `server` when it starts.
  static Result<std::unique_ptr<Launcher>> Create(
      const Context& ctx, const std::shared_ptr<sync::TSyncClient>& client,
      std::shared_ptr<const meta::MinecraftVersion> mc, std::optional<pb::Manifest> manifest,
      const std::string& gameDir, const GameSettings& settings,
      std::optional<ServerAddress> server = std::nullopt);

  Launcher(Context ctx, std::shared_ptr<const meta::MinecraftVersion> mc,
           std::unique_ptr<net::DownloadScheduler> sch, std::optional<pb::Manifest> manifest,
           std::string gameDir, GameSettings settings,
           std::optional<ServerAddress> server = std::nullopt,
           std::optional<runtime::RuntimePlan> runtime = std::nullopt);

  // Removes stray files from the mods folder, then downloads every registered
  // file with `n` workers, sending progress into `progress`, and unpacks the
  // native libraries unless the natives folder holds them already; then
  // the version's own installation finishes (a loader's processors, their
  // steps sent as progress of kProcessorStage). When
  // every file is verified, a runtime from a community archive is checked
  // file by file too and unpacked again when damaged. Fails, naming the
  // files, when some file could not be fetched or native libraries could not
  // be unpacked (an archive that cannot be is removed, to be fetched again).
  // Runs once per launcher.
  Result<> SmartDownload(int n, Channel<net::Progress>& progress);

  // Checks the version's Java runtime (repairing it unless a program runs
  // from it) and its native libraries (unpacking them again when damaged),
  // then starts the game with the player's credential and waits
  // until it ends; the runtime is held in use meanwhile.
  Result<> Run(const PlayerCredential& credential);

  // The command line after the program name.
  std::vector<std::string> arguments(const PlayerCredential& credential,
                                     const std::string& gameDir) const;
  std::string classpath() const;
  std::string applyJvmTemplates(std::string argument) const;
  std::string applyGameTemplates(std::string argument, const PlayerCredential& credential,
                                 const std::string& gameDir) const;

  // Keeps the mods folder equal to the manifest; never fails.
  void cleanFiles() const;

  const meta::MinecraftVersion& Version() const { return *mc_; }
  const std::string& GameDir() const { return gameDir_; }
  const std::optional<pb::Manifest>& Manifest() const { return manifest_; }
  // Every file Create registered, in order.
  const std::vector<CheckedFile>& CheckedFiles() const { return checked_; }
  // The runtime the index provides; none when a community archive does.
  const std::optional<runtime::RuntimePlan>& Runtime() const { return runtime_; }

 private:
  // The game-argument features this launch switches on.
  meta::FeatureSet gameFeatures() const;
  // Makes the natives folder hold the native libraries of the version's archives.
  Result<> ensureNatives() const;

  Context ctx_;
  std::shared_ptr<const meta::MinecraftVersion> mc_;
  std::unique_ptr<net::DownloadScheduler> sch_;
  std::optional<pb::Manifest> manifest_;
  std::string gameDir_;
  GameSettings settings_;
  std::optional<ServerAddress> server_;
  std::optional<runtime::RuntimePlan> runtime_;  // when the runtime index provides it
  std::vector<CheckedFile> checked_;
};

}  // namespace orvane::game
