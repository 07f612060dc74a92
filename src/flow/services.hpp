// What the flow states need from the rest of the launcher. The application
// fills these at start-up; tests substitute their own.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "auth/session.hpp"
#include "flow/signals.hpp"
#include "game/server.hpp"
#include "util/context.hpp"
#include "util/task_group.hpp"

namespace orvane::flow {

struct Services {
  // Starts a Microsoft sign-in for the session; the sign-in page's address.
  std::function<Result<std::string>(const Context&, std::shared_ptr<auth::Session>)>
      startMicrosoftLogin;
  // Ends the sign-ins still waiting for their redirect; they report nothing.
  std::function<void()> cancelMicrosoftLogin;
  // Hands an address the launcher made itself to the player's browser.
  std::function<void(const std::string&)> openInBrowser;
  // Renews the session's expired or ending tokens without the sign-in page; a
  // refused renewal fails with auth::GrantRefused.
  std::function<Result<>(const Context&, auth::Session&)> renewSession;
  // While signed in offline, renewal is tried again after `first`, then at
  // intervals doubled after each failure up to `longest`.
  struct RetryPauses {
    std::chrono::milliseconds first{std::chrono::seconds(30)};
    std::chrono::milliseconds longest{std::chrono::minutes(10)};
  } renewalRetry;
  // Background bodies started by the logged-in state; each reports by posting signals.
  std::function<void(const Context&, SignalChannel&)> modpackListTask;
  // Prepares the selected modpack; `verifyEveryFile` trusts no verification index.
  std::function<void(const Context&, SignalChannel&, game::Server, std::filesystem::path gameDir,
                     bool verifyEveryFile)>
      fullPrepare;
  // Checks the selected modpack of the kept list against its kept
  // preparation, without the network: posts ValidatingModpack, then
  // DownloadingComplete when every file is right or an error saying what
  // needs the network.
  std::function<void(const Context&, SignalChannel&, game::Server, std::filesystem::path gameDir)>
      keptCheck;
  std::function<void(const Context&, SignalChannel&, game::Server, std::shared_ptr<auth::Session>)>
      gameTask;
  std::shared_ptr<const auth::SessionStorage> sessionStorage;  // for sessions created by the flow
  std::filesystem::path cacheDir;                              // application cache folder
  TaskGroup tasks;
};

}  // namespace orvane::flow
