/*
 * Decides which screen a stored sign-in leads to. StartFromSession copies the state, takes in what
 * the Ready brings, then tries in order the one-time welcome, a sign-in usable as it stands, a
 * renewal, and at last the welcome or the sign-in options. The helpers above it build the next
 * state and are shared with the handlers of the other states, so a refused renewal ends on the
 * same sign-in options wherever it is met.
 */
#include "auth/oauth_client.hpp"
#include "auth/session_renewal.hpp"
#include "flow/handlers.hpp"
#include "flow/renewal_retry.hpp"
#include "util/log.hpp"

namespace orvane::flow {

StateLoggedIn LoggedInFrom(StateBootstrap base) {
  StateLoggedIn next;
  next.Base = std::move(base);
  return next;
}

StateLoggedOut SignInAgain(StateBootstrap base, std::optional<Popup> popup) {
  StateLoggedOut out;
  out.Base = std::move(base);
  out.Base.Component = "LoggedOut";
  out.Base.Popup = popup;
  out.Base.Problem.reset();
  return out;
}

// The session must not be null. Both checks read one snapshot, so the ID and the token belong
// together.
bool SignedIn(const std::shared_ptr<auth::Session>& session) {
  const auth::SessionData data = session->Snapshot();
  return !data.Profile.ID.empty() && auth::TokenUsable(data.Profile.MSToken);
}

// An empty result means no renewal was tried, and the caller picks the next screen; once one is
// tried, a state is always returned.
std::optional<State> RenewStoredSignIn(StateBootstrap state, Step& step) {
  auto& services = step.services;
  if (!services.renewSession || !state.Session || !auth::Renewable(state.Session->Snapshot()))
    return std::nullopt;
  auto renewed = services.renewSession(step.ctx, *state.Session);
  if (renewed) return LoggedInFrom(std::move(state));
  log::Warning("stored sign-in not renewed: {}", renewed.error());
  // Tested before the game token: a refused grant ends the sign-in even while that token is still
  // valid.
  if (renewed.error().Is<auth::GrantRefused>())
    return SignInAgain(std::move(state), Popup::SignInExpired);
  if (auth::GameTokenValid(state.Session->Snapshot().Profile)) {
    // The game token lasts about a day: play with it and renew later.
    log::Info("signed in offline with the saved sign-in");
    // Taken before the move below, which can empty state.Session; the background retry then shares
    // the session with the new state.
    auto session = state.Session;
    StateLoggedIn offline = LoggedInFrom(std::move(state));
    offline.SignInOffline = true;
    RetryRenewalInBackground(step.ctx, step.signals, services, std::move(session));
    return offline;
  }
  state.Session->Update(
      [&](auth::SessionData& data) { data.LastError = renewed.error().Message(); });
  state.Component = "Bootstrap";  // also when coming from the sign-in options
  state.Popup = Popup::SignInUnreachable;
  state.Problem = ForPlayer(ErrorCode::SignInUnreachable, renewed.error());
  return state;
}

std::optional<State> ShowUpdated(const StateBootstrap& state, const SuccessfullyUpdated&, Step&) {
  StateBootstrap copy = state;
  copy.Popup = Popup::Updated;
  return copy;
}

std::optional<State> StartFromSession(const StateBootstrap& state, const Ready& ready, Step& step) {
  StateBootstrap copy = state;
  // A retry after unreachable identity services starts over.
  if (copy.Popup == Popup::SignInUnreachable) {
    copy.Popup.reset();
    copy.Problem.reset();
  }

  if (ready.Session) copy.Session = ready.Session;
  // An empty platform means the Ready brought no environment, so the one already held stays.
  if (!ready.Env.platform.empty()) copy.Env = ready.Env;
  if (copy.Session) {
    bool welcome = false;
    copy.Session->Update([&](auth::SessionData& data) {
      // The flag is cleared as the welcome is chosen, so the next Ready passes this point and goes
      // on to the stored sign-in.
      if (data.FirstRun && !ready.Continue) {
        data.FirstRun = false;
        welcome = true;
      }
    });
    if (welcome) return copy;
    if (!copy.Session->ID().empty()) {
      if (SignedIn(copy.Session)) return LoggedInFrom(copy);
      // Passed as a copy, not moved, because the lines below still need it when nothing comes
      // back.
      if (auto renewed = RenewStoredSignIn(copy, step)) return renewed;
      // A stored sign-in that no longer counts: welcome screen again.
      copy.Session.reset();
      return copy;
    }
  }
  // Reached without a session or with one that has no ID; such a session stays in Base, where
  // StartSignIn reuses it.
  StateLoggedOut out;
  out.Base = copy;
  out.Base.Component = "LoggedOut";
  return out;
}

}  // namespace orvane::flow
