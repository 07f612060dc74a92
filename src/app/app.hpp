// The application object: the one native object bound to the page. Every
// player action becomes a signal; the page long-polls State for new states.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>

#include "app/player_settings.hpp"
#include "app/settings.hpp"
#include "flow/engine.hpp"
#include "flow/services.hpp"
#include "platform/data_protection.hpp"
#include "shell/shell.hpp"
#include "sync/update/self_update.hpp"
#include "util/context.hpp"

namespace orvane::app {

// What start-up needs that differs between the real program and tests.
struct AppOptions {
  Settings settings;  // the programs hand in Settings::Production() or the demo world's
  std::shared_ptr<platform::KeyStore> keyStore;  // the user's own by default
  // Creates the sync-service client; a gRPC channel to settings.syncTarget by default.
  std::function<Result<std::shared_ptr<sync::TSyncClient>>()> connectSync;
  // Adjusts the flow's services after the launcher filled them (tests).
  std::function<void(flow::Services&, const Context&)> wireServices;
  // Where self-updates apply and how they touch files; the version, the key and
  // the unsigned-update setting come from `settings`, build type, platform
  // and architecture from the shell at each call.
  sync::update::UpdateSettings update;
};

class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up hook: makes the folders and runs the flow engine until `ctx` ends.
  void startup(const Context& ctx, shell::Runtime& runtime);
  // Shutdown hook: hands over to the executable, updated or not, when a
  // restart was asked for.
  void respawnHook(shell::Runtime& runtime, const std::vector<std::string>& arguments);

  // Bound operations.
  Result<> JSReady();
  Result<> Continue();
  Result<> LoginMicrosoft();
  Result<> CancelLogin();
  Result<> OpenLoginPage();
  Result<> SignOut();
  Result<> OpenServerSelector();
  Result<> CloseServerSelector();
  Result<> SelectServer(const std::string& id);
  Result<> RunGame();
  Result<> PlayInstalled();
  Result<> VerifyAllFiles();
  // The settings panel: the player's settings with the machine's memory and
  // the launcher's version; SaveSettings checks and stores a changed set.
  Result<nlohmann::json> GetSettings();
  Result<nlohmann::json> SaveSettings(const nlohmann::json& settings);
  Result<> OpenGameFolder();
  Result<> OpenLogsFolder();
  Result<> RepairJava();
  Result<> OpenGameLog(const std::string& id);
  Result<nlohmann::json> CheckUpdate();
  Result<> SelfUpdate();
  Result<> RestartSelf();
  Result<nlohmann::json> GetNews();
  Result<nlohmann::json> State();
  nlohmann::json MetaStates();

  // The bound operations by name, for the shell.
  shell::Operations Operations();

 private:
  Result<> post(flow::Signal signal);
  sync::update::UpdateSettings updateSettings();
  game::GameSettings gameSettings() const;
  void waitStarted();
  shell::Runtime& runtime();

  AppOptions options_;
  Context ctx_ = Context::Background();
  shell::Runtime* runtime_ = nullptr;
  flow::SignalChannel sigCh_;
  flow::StateChannel stateCh_;
  std::mutex stateMutex_;
  // Lets a newer State call cancel the waiting one; a cancel aimed at a call
  // that already returned finds nothing to stop.
  std::mutex cancelMu_;
  std::uint64_t stateGeneration_ = 0;
  std::optional<std::stop_source> waitingState_;
  std::shared_ptr<sync::TSyncClient> tsync_;
  std::atomic<bool> respawn_{false};
  std::filesystem::path configDir_, cacheDir_;
  std::shared_ptr<const auth::SessionStorage> sessionStorage_;
  std::shared_ptr<SettingsFile> playerSettings_;
  std::atomic<bool> restoredModpack_{false};
  std::atomic<bool> started_{false};
  std::mutex startedMu_;
  std::condition_variable startedCv_;
};

// Makes sure an application folder exists (one level, 0750); ends the process
// when it cannot.
void MakeAppDir(const std::filesystem::path& path);

}  // namespace orvane::app
