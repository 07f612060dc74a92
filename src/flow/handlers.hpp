// The handlers of the flow's table (flow/transitions.cpp): each gives the
// state that follows one signal in one state, or nothing when nothing
// changes. They start background work through the services and never post a
// signal themselves.
#pragma once

#include <optional>

#include "flow/services.hpp"
#include "flow/signals.hpp"
#include "flow/state.hpp"
#include "util/context.hpp"

namespace orvane::flow {

// What a handler may use besides the state and the signal.
struct Step {
  const Context& ctx;
  SignalChannel& signals;
  Services& services;
};

// A stored sign-in whose Microsoft token ran out, renewed without the sign-in
// page: the logged-in state, or the sign-in options saying it expired. When
// the services cannot be reached, the logged-in state signed in offline while
// the game token is still valid (renewal tried again in the background), and
// otherwise this state saying so (the session kept for a retry). Nothing when
// the session has no refresh token to renew with.
std::optional<State> RenewStoredSignIn(StateBootstrap state, Step& step);

// Any state: the update notice.
std::optional<State> ShowUpdated(const StateBootstrap& state, const SuccessfullyUpdated&, Step&);
std::optional<State> ShowUpdated(const StateLoggedOut& state, const SuccessfullyUpdated&, Step&);
std::optional<State> ShowUpdated(const StateLoggedIn& state, const SuccessfullyUpdated&, Step&);

// StateBootstrap: the page's Ready decides between the welcome, the sign-in
// options and the landing screen (state_bootstrap.cpp).
std::optional<State> StartFromSession(const StateBootstrap& state, const Ready& ready, Step& step);

// StateLoggedOut: the sign-in attempts (state_logged_out.cpp).
std::optional<State> StartSignIn(const StateLoggedOut& state, const Login&, Step& step);
std::optional<State> CancelSignIn(const StateLoggedOut& state, const CancelLogin&, Step& step);
std::optional<State> OpenSignInPage(const StateLoggedOut& state, const OpenLoginPage&, Step& step);
std::optional<State> EndSignIn(const StateLoggedOut& state, const LoginEnded& ended, Step&);
std::optional<State> TakeSession(const StateLoggedOut& state, const Ready& ready, Step& step);

// StateLoggedIn: the selector, the selection's preparation and play, the
// account (state_logged_in.cpp).
std::optional<State> OpenSelector(const StateLoggedIn& state, const OpenServerSelector&,
                                  Step& step);
std::optional<State> TakeList(const StateLoggedIn& state, const OpenServerSelectorReady& ready,
                              Step& step);
std::optional<State> ShowListError(const StateLoggedIn& state, const ModpackListFailed& failed,
                                   Step&);
std::optional<State> CloseSelector(const StateLoggedIn& state, const CloseServerSelector&, Step&);
std::optional<State> Select(const StateLoggedIn& state, const SelectServer& select, Step& step);
std::optional<State> VerifyEveryFile(const StateLoggedIn& state, const VerifyAllFiles&, Step& step);
std::optional<State> MarkValidating(const StateLoggedIn& state, const ValidatingModpack&, Step&);
std::optional<State> MarkProgress(const StateLoggedIn& state, const Progress& progress, Step&);
std::optional<State> MarkReady(const StateLoggedIn& state, const DownloadingComplete&, Step& step);
std::optional<State> MarkFailed(const StateLoggedIn& state, const Error& failure, Step&);
std::optional<State> Play(const StateLoggedIn& state, const RunGame&, Step& step);
std::optional<State> PlayInstalledFiles(const StateLoggedIn& state, const PlayInstalled&,
                                        Step& step);
std::optional<State> EndGame(const StateLoggedIn& state, const StopGame&, Step& step);
std::optional<State> ShowGameExit(const StateLoggedIn& state, const game::GameExit& exit, Step&);
std::optional<State> ShowStartFailed(const StateLoggedIn& state, const GameNotStarted& notStarted,
                                     Step&);
std::optional<State> TakeServerStatus(const StateLoggedIn& state, const ServerStatus& status,
                                      Step&);
std::optional<State> EndSession(const StateLoggedIn& state, const SignOut&, Step&);
std::optional<State> EndSignInOffline(const StateLoggedIn& state, const SignInRenewed&, Step&);
std::optional<State> AskToSignInAgain(const StateLoggedIn& state, const SignInExpired&, Step&);

}  // namespace orvane::flow
