// The flow states: value records that name the page's screen and carry what
// it needs. Apply never changes the state it is called on.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/session.hpp"
#include "flow/popup.hpp"
#include "flow/services.hpp"
#include "flow/signals.hpp"
#include "game/server.hpp"
#include "platform/environment_info.hpp"

namespace orvane::flow {

struct StateBootstrap {
  std::string Component = "Bootstrap";
  std::shared_ptr<auth::Session> Session;
  platform::EnvironmentInfo Env;
  std::optional<flow::Popup> Popup;
  // What went wrong behind the popup, as the page words it (signin_unreachable).
  std::optional<PlayerError> Problem;

  bool operator==(const StateBootstrap& o) const {
    return Component == o.Component && auth::SameSession(Session, o.Session) && Env == o.Env &&
           Popup == o.Popup && Problem == o.Problem;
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
  std::optional<flow::Popup> Popup;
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

// The state that follows `signal`, or nothing when nothing changes: the
// handler the flow's table names for the pair (flow/transitions.hpp).
std::optional<State> Apply(const State& state, const Context& ctx, const Signal& signal,
                           SignalChannel& signals, Services& services);
void Startup(const State& state);
void Dispose(const State& state);

// "StateBootstrap", "StateLoggedOut", "StateLoggedIn", by the index in State.
std::string StateName(std::size_t index);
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
StateLoggedOut SignInAgain(StateBootstrap base, std::optional<Popup> popup);
// Whether the session holds a profile whose sign-in still counts.
bool SignedIn(const std::shared_ptr<auth::Session>& session);
}  // namespace orvane::flow
