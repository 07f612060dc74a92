// The demo world in-process for reliability tests: the sync service and the
// game services on free ports, sharing one fault plan; a saved session in a
// configuration folder; a fresh user cache folder. Launchers started from it
// go through every real part between the page and the hosts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "auth/session.hpp"
#include "faults/fault_plan.hpp"
#include "game/game_host.hpp"
#include "game/meta/game_root.hpp"
#include "install_check.hpp"
#include "launcher_run.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_server.hpp"

namespace orvane::reliability {

inline constexpr const char* kFabric = "fabric-meadow";
inline constexpr const char* kVanilla = "vanilla-plains";
inline constexpr const char* kPlayerId = "6f1b2c3d4e5f40718293a4b5c6d7e8f9";

class DemoWorld {
 public:
  // The session's key is kept in memory, or in the file "key" of the
  // configuration folder for child launchers; throws when a service cannot start.
  explicit DemoWorld(bool keyInFile = false);
  ~DemoWorld();

  std::shared_ptr<devworld::FaultPlan> plan = std::make_shared<devworld::FaultPlan>();

  // The sync service: stopped and started again on the same port.
  void StopSync();
  void StartSync();
  std::string SyncTarget() const { return syncTarget_; }

  const devworld::GameHost& Host() const { return *host_; }
  LauncherSettings Settings() const;
  Result<std::unique_ptr<LauncherRun>> StartLauncher() const;

  std::filesystem::path CacheDir() const { return cache_.Path() / "OrvaneLauncher"; }
  std::filesystem::path GameRoot() const { return cache_.GameRoot(); }
  std::filesystem::path GameDir(const std::string& id) const {
    return CacheDir() / "instances" / id;
  }
  std::filesystem::path ConfigDir() const { return config_.Path(); }
  std::filesystem::path SessionFile() const { return config_.Path() / "sess.json"; }
  // Whether the session file is present, sealed and reads back as saved
  // before any launcher ran.
  testing::AssertionResult SessionIntact() const;

  // Walks the install of modpack `id` (its game folder and the game root).
  InstallCheck CheckModpack(const std::string& id) const;

  // Paths the metadata host serves under `prefix`, in order.
  std::vector<std::string> MetaPaths(const std::string& prefix) const;

 private:
  meta::test::ScopedCacheDir cache_;
  test::TempDir config_;
  std::shared_ptr<auth::SessionStorage> storage_;
  auth::SessionData savedData_;
  int syncPort_ = 0;
  std::string syncTarget_;
  std::unique_ptr<devworld::SyncServer> sync_;
  std::unique_ptr<devworld::GameHost> host_;
};

}  // namespace orvane::reliability
