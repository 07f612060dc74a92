// Starting Microsoft sign-in attempts for a session: each attempt gets its own
// redirect server, and its outcome is turned into the game profile, saved in
// the session, and reported to the owner once the server has shut down.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "auth/sign_in_outcome.hpp"
#include "util/context.hpp"
#include "util/error.hpp"
#include "util/task_group.hpp"

namespace orvane::auth {

// Owns the attempts it starts. Destroying it ends the attempts that are still
// waiting (as the end of their context would) and waits for them.
class MicrosoftLogins {
 public:
  // Hears once from each attempt that ends by itself (answered, expired or
  // its server stopped), after its server has shut down; `stop` fires when the
  // attempt's context or the owner ends, which a report must not outlive.
  // Attempts ended by Cancel, by their context or by the owner report nothing.
  using EndHandler = std::function<void(SignInOutcome outcome, std::stop_token stop)>;

  MicrosoftLogins(Settings settings, EndHandler onEnd);
  ~MicrosoftLogins();
  MicrosoftLogins(const MicrosoftLogins&) = delete;
  MicrosoftLogins& operator=(const MicrosoftLogins&) = delete;

  // Starts one attempt for `session` and returns the sign-in page's address,
  // or "unable to start auth server: ..." when no redirect server could start.
  // The player's browser is answered in `pageLanguage` ("en", "ru" or "ua").
  Result<std::string> startMicrosoftLogin(const Context& ctx,
                                          const std::shared_ptr<Session>& session,
                                          std::string pageLanguage = "en");
  // Ends every attempt still waiting and shuts its redirect server down.
  void Cancel();

 private:
  const Settings settings_;
  const EndHandler onEnd_;
  std::mutex mu_;
  std::stop_source cancelling_;  // replaced at each Cancel
  // Ends the attempts still waiting; requested before the watchers are joined.
  std::stop_source ending_;
  TaskGroup watchers_;
};

}  // namespace orvane::auth
