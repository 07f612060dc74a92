// The flow states: value records that name the page's screen and carry what
// it needs. Apply never changes the state it is called on.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/session.hpp"
#include "flow/services.hpp"
#include "flow/signals.hpp"
#include "game/server.hpp"
#include "platform/environment_info.hpp"

namespace orvane::flow {

// Popups the sign-in's renewal leaves: the stored sign-in was refused (on the
// sign-in options), or the identity services could not be reached and the
// game token has run out as well (on the bootstrap screen, with a retry).
inline constexpr const char* kPopupSignInExpired = "signin_expired";
inline constexpr const char* kPopupSignInUnreachable = "signin_unreachable";
// Why the sign-in options show again after an attempt: it took too long (or
// its redirect server stopped), the player refused the consent, or it failed
// on the way (the session's last error says how).
inline constexpr const char* kPopupSignInTimedOut = "signin_timeout";
inline constexpr const char* kPopupSignInCancelled = "signin_cancelled";
inline constexpr const char* kPopupSignInFailed = "signin_failed";

struct StateBootstrap {
  std::string Component = "Bootstrap";
  std::shared_ptr<auth::Session> Session;
  platform::EnvironmentInfo Env;
  std::optional<std::string> Popup;

  bool operator==(const StateBootstrap& o) const {
    return Component == o.Component && auth::SameSession(Session, o.Session) && Env == o.Env &&
           Popup == o.Popup;
  }
};

struct StateLoggedOut {
  StateBootstrap Base;  // component "LoggedOut"
  // The sign-in in progress: its address, opened in the player's browser.
  std::optional<std::string> LoginRedirect;

  bool operator==(const StateLoggedOut&) const = default;
};

struct StateLoggedIn {
  std::string Component = "LoggedIn";
  StateBootstrap Base;  // its component stays "Bootstrap" or "LoggedOut"
  game::Server Server;
  std::optional<std::string> Popup;
  ServerStatus Status;
  // A modpack to choose once the list arrives (the last one chosen, at start).
  std::string PendingSelection;
  std::optional<PlayerError> ListError;     // why the selector has no list
  std::optional<game::GameExit> GameEnded;  // the last game's unexpected end
  std::optional<PlayerError> StartFailed;   // why the last start never ran the game
  // The network came back while the selection was checked or played from its
  // kept preparation: it is prepared the normal way once that is over.
  bool PrepareWhenIdle = false;
  // Signed in with the saved sign-in although the identity services could
  // not renew it; renewal is tried again in the background and at Play.
  bool SignInOffline = false;

  bool operator==(const StateLoggedIn&) const = default;
};

using State = std::variant<StateBootstrap, StateLoggedOut, StateLoggedIn>;

// The state that follows `signal`, or nothing when nothing changes.
std::optional<State> Apply(const State& state, const Context& ctx, const Signal& signal,
                           SignalChannel& signals, Services& services);
void Startup(const State& state);
void Dispose(const State& state);

std::optional<State> ApplyBootstrap(const StateBootstrap& state, const Context& ctx,
                                    const Signal& signal, SignalChannel& signals,
                                    Services& services);
std::optional<State> ApplyLoggedOut(const StateLoggedOut& state, const Context& ctx,
                                    const Signal& signal, SignalChannel& signals,
                                    Services& services);
std::optional<State> ApplyLoggedIn(const StateLoggedIn& state, const Context& ctx,
                                   const Signal& signal, SignalChannel& signals,
                                   Services& services);

// "StateBootstrap", "StateLoggedOut", "StateLoggedIn".
std::string StateName(const State& state);
// The state as the page receives it, the session's tokens masked: the page
// needs none of them.
nlohmann::json ToPageJSON(const State& state);
// A short description of what changed between two states, tokens and the
// sign-in address's state and code challenge masked.
std::string DescribeChange(const State& from, const State& to);

// The logged-in state that a signed-in session leads to.
StateLoggedIn LoggedInFrom(StateBootstrap base);
// The sign-in options, with `popup` saying why when there is a reason.
StateLoggedOut SignInAgain(StateBootstrap base, std::optional<std::string> popup);
// Whether the session holds a profile whose sign-in still counts.
bool SignedIn(const std::shared_ptr<auth::Session>& session);
// A stored sign-in whose Microsoft token ran out, renewed without the sign-in
// page: the logged-in state, or the sign-in options saying it expired. When
// the services cannot be reached, the logged-in state signed in offline while
// the game token is still valid (renewal tried again in the background), and
// otherwise this state saying so (the session kept for a retry). Nothing when
// the session has no refresh token to renew with.
std::optional<State> RenewStoredSignIn(StateBootstrap state, const Context& ctx,
                                       SignalChannel& signals, Services& services);

}  // namespace orvane::flow
