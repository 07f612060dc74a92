// One launcher as the page drives it, without the page: the flow engine with
// the real game services, a session read from its file, and the player's
// actions posted as signals. Used in-process by the tests and by the driver
// program that the kill test runs as a child.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "auth/session.hpp"
#include "flow/engine.hpp"
#include "game/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::reliability {

struct LauncherSettings {
  std::string syncTarget;          // "127.0.0.1:<port>"
  game::GameSettings game;         // hosts and the Fabric installer
  std::filesystem::path cacheDir;  // the application cache folder
  std::shared_ptr<const auth::SessionStorage> storage;
};

// What one selection went through.
struct Selection {
  std::vector<std::string> texts;  // the modpack's state texts, repeats dropped
  nlohmann::json last;             // the state that settled it
  std::string state;               // "ready" or "error"
  std::string error;               // the message shown with "error"
};

class LauncherRun {
 public:
  // Starts the engine, reads the saved session and waits until it is signed
  // in; `limit` bounds the wait for the sync service.
  static Result<std::unique_ptr<LauncherRun>> Start(LauncherSettings settings,
                                                    std::chrono::seconds limit);
  ~LauncherRun();
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  // Opens the modpack selector and waits for its list.
  Result<> OpenSelector(std::chrono::seconds limit);
  // Selects modpack `id` and waits until its state is "ready" or "error".
  Result<Selection> Select(const std::string& id, std::chrono::seconds limit);
  // Presses Play and waits until the game has run and the state is "ready".
  Result<> Play(std::chrono::seconds limit);

 private:
  LauncherRun() = default;
  void post(flow::Signal signal);
  Result<nlohmann::json> waitFor(const std::function<bool(const nlohmann::json&)>& done,
                                 std::chrono::seconds limit);

  LauncherSettings settings_;
  Context ctx_ = Context::Background();
  // Before the services: their tasks post here until the group joins them.
  flow::StateChannel states_;
  flow::SignalChannel signals_;
  flow::Services services_;
  std::vector<nlohmann::json> seen_;
  std::vector<std::jthread> posters_;
  std::jthread engine_;
};

// The value at a JSON pointer such as "/server/current/state", or null.
nlohmann::json Field(const nlohmann::json& j, const std::string& pointer);

}  // namespace orvane::reliability
