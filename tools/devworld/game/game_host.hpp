// The demo world's game services on 127.0.0.1: the game-metadata host (with
// the library repository and the asset store under it), the Fabric metadata
// host with its Maven repository and the Forge and NeoForge repositories
// beside it, and the static host with the Java runtime
// archive and the runtime index made from it (runtime_index.hpp).
#pragma once

#include <memory>
#include <string>

#include "faults/fault_plan.hpp"
#include "game/content.hpp"
#include "game/meta/settings.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

struct GameHostOptions {
  int metaPort = 0;  // 0: a port the system chooses
  int fabricPort = 0;
  int staticPort = 0;
  // Built with the devworld; see game/CMakeLists.txt.
  std::string clientJarPath;
  std::string loaderJarPath;
  std::string runtimeZipPath;
  std::string forgeStandinDir;  // tools/forge-installer-standin's build folder
  // File name the static host serves the runtime under.
  std::string runtimeArchiveName;
  // Platform key of the runtime index the static host serves beside it.
  std::string runtimePlatform;
  // A runtime archive the index serves as its "windows-x64" runtime as well
  // (the Windows build's stand-in java.exe, for its launcher under Wine);
  // empty: none.
  std::string windowsRuntimeZipPath;
  // When set, every host asks it before answering (reliability tests).
  std::shared_ptr<FaultPlan> faults;
};

// The options with free ports and the files built with the devworld.
GameHostOptions DefaultGameHostOptions();

class GameHost {
 public:
  static Result<std::unique_ptr<GameHost>> Start(const GameHostOptions& options);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  std::string MetaBase() const;  // http://127.0.0.1:<port>
  std::string FabricBase() const;
  // The Forge and NeoForge Maven repositories (ending in "/").
  std::string ForgeMavenBase() const;
  std::string NeoForgeMavenBase() const;
  std::string StaticBase() const;
  std::string RuntimeSha256() const;
  std::size_t AssetObjects() const;
  // What the metadata and Fabric hosts serve, by request path.
  const FileTable& MetaFiles() const;
  const FileTable& FabricFiles() const;

  // The launcher's game-metadata settings for this world (the Fabric
  // installer archive is left for the caller to set).
  meta::MetaSettings Settings() const;

  void Stop();

  struct Impl;

 private:
  explicit GameHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::devworld
