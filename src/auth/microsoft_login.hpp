// Starting Microsoft sign-in attempts for a session: each attempt gets its own
// redirect server, and its outcome is turned into the game profile, saved in
// the session, and followed by a reload of the page.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"
#include "util/task_group.hpp"

namespace orvane::auth {

// Owns the attempts it starts. Destroying it ends the attempts that are still
// waiting (as the end of their context would) and waits for them.
class MicrosoftLogins {
 public:
  // `reloadPage` asks the shell to reload the launcher's page; it is called
  // once per request the redirect server handles, whatever the outcome.
  MicrosoftLogins(Settings settings, std::function<void()> reloadPage);
  ~MicrosoftLogins();
  MicrosoftLogins(const MicrosoftLogins&) = delete;
  MicrosoftLogins& operator=(const MicrosoftLogins&) = delete;

  // Starts one attempt for `session` and returns the sign-in page's address,
  // or "unable to start auth server: ..." when no redirect server could start.
  Result<std::string> startMicrosoftLogin(const Context& ctx,
                                          const std::shared_ptr<Session>& session);

 private:
  const Settings settings_;
  const std::function<void()> reloadPage_;
  // Ends the attempts still waiting; requested before the watchers are joined.
  std::stop_source ending_;
  TaskGroup watchers_;
};

using LoginStarter = std::function<Result<std::string>(const Context&, std::shared_ptr<Session>)>;

// The sign-in as the flow's services take it; the attempts live as long as
// the last copy of the returned function.
LoginStarter MicrosoftLoginStarter(Settings settings, std::function<void()> reloadPage);

}  // namespace orvane::auth
