/*
 * Runs the sign-in options: starting, cancelling and finishing a browser sign-in, and taking in a
 * session that arrives meanwhile. LoginRedirect ties the handlers together: it holds the address
 * of the attempt in progress and is empty when there is none. StartSignIn sets it, and EndSignIn
 * compares it with the address in the outcome before anything else changes. Success is judged by
 * what the session holds, through the same checks the bootstrap state uses.
 */
#include "flow/handlers.hpp"

namespace orvane::flow {

namespace {

// The sign-in options' word on how the last sign-in went, which a new attempt
// makes past (an update's notice is not one of them).
bool isSignInWord(const std::optional<Popup>& popup) {
  return popup == Popup::SignInExpired || popup == Popup::SignInTimedOut ||
         popup == Popup::SignInCancelled || popup == Popup::SignInFailed;
}

// Ends the attempt in progress, if any; its server stops and it reports nothing.
void endAttempt(StateLoggedOut& state, Services& services) {
  // Without an attempt the cancel service is not called, so this can run before any change of
  // attempt.
  if (!state.LoginRedirect) return;
  if (services.cancelMicrosoftLogin) services.cancelMicrosoftLogin();
  state.LoginRedirect.reset();
}

void openInBrowser(const std::string& address, Services& services) {
  if (services.openInBrowser) services.openInBrowser(address);
}

void keepLastError(auth::Session& session, const Error& error) {
  const std::string text = error.Message();
  session.Update([&](auth::SessionData& data) { data.LastError = text; });
}

}  // namespace

std::optional<State> ShowUpdated(const StateLoggedOut& state, const SuccessfullyUpdated&, Step&) {
  StateLoggedOut copy = state;
  copy.Base.Popup = Popup::Updated;
  return copy;
}

std::optional<State> StartSignIn(const StateLoggedOut& state, const Login&, Step& step) {
  StateLoggedOut copy = state;
  auto& services = step.services;
  // The old attempt goes first, so at most one address is current and a failure below leaves none
  // behind.
  endAttempt(copy, services);
  // Created on the first attempt and kept for later ones; the login service gets this same shared
  // session, which EndSignIn reads afterwards.
  if (!copy.Base.Session) {
    auto storage = services.sessionStorage;
    copy.Base.Session = std::make_shared<auth::Session>(storage);
  }
  auto address = services.startMicrosoftLogin
                     ? services.startMicrosoftLogin(step.ctx, copy.Base.Session)
                     : Result<std::string>(tl::unexpect, Error("sign-in is not available"));
  // A failed start shows only in the session's LastError: LoginRedirect stays empty and an earlier
  // popup stays up.
  if (!address) {
    keepLastError(*copy.Base.Session, address.error());
    return copy;
  }
  // Cleared only once the new attempt has started; Popup::Updated is not a sign-in word and stays.
  if (isSignInWord(copy.Base.Popup)) copy.Base.Popup.reset();
  copy.LoginRedirect = *address;
  openInBrowser(*address, services);
  return copy;
}

std::optional<State> CancelSignIn(const StateLoggedOut& state, const CancelLogin&, Step& step) {
  StateLoggedOut copy = state;
  endAttempt(copy, step.services);
  return copy;
}

// Opens the address already issued, so the attempt goes on unchanged; with no attempt nothing
// opens.
std::optional<State> OpenSignInPage(const StateLoggedOut& state, const OpenLoginPage&, Step& step) {
  if (state.LoginRedirect) openInBrowser(*state.LoginRedirect, step.services);
  return state;
}

// Only the attempt in progress moves the page; one given up or replaced is past.
std::optional<State> EndSignIn(const StateLoggedOut& state, const LoginEnded& ended, Step&) {
  StateLoggedOut copy = state;
  const auth::SignInOutcome& outcome = ended.Outcome;
  // If attempt A was replaced by B, LoginRedirect holds B's address, so A's late end differs and
  // leaves B running.
  if (copy.LoginRedirect != outcome.Address) return copy;
  copy.LoginRedirect.reset();
  switch (outcome.End) {
    case auth::SignInEnd::SignedIn:
      // The outcome alone is not enough: the session must hold a profile ID and a usable token, or
      // the options stay.
      if (SignedIn(copy.Base.Session)) return LoggedInFrom(copy.Base);
      return copy;
    case auth::SignInEnd::Denied:
      copy.Base.Popup = Popup::SignInCancelled;
      return copy;
    case auth::SignInEnd::Expired:
    case auth::SignInEnd::Stopped:
      copy.Base.Popup = Popup::SignInTimedOut;
      return copy;
    case auth::SignInEnd::Failed:
      copy.Base.Popup = Popup::SignInFailed;
      if (outcome.Cause) keepLastError(*copy.Base.Session, *outcome.Cause);
      return copy;
  }
  return copy;
}

// A page that starts over has forgotten the sign-in it showed.
std::optional<State> TakeSession(const StateLoggedOut& state, const Ready& ready, Step& step) {
  StateLoggedOut copy = state;
  if (!ready.Session) return copy;
  // The session handed over replaces the one the attempt was filling, so the attempt is ended
  // before the session is looked at.
  endAttempt(copy, step.services);
  StateBootstrap base = copy.Base;
  base.Session = ready.Session;
  if (SignedIn(ready.Session)) return LoggedInFrom(base);
  // This may answer with any of the three states, for instance bootstrap when the identity
  // services are unreachable. An empty answer keeps the options, now with the new session.
  if (auto renewed = RenewStoredSignIn(base, step)) return renewed;
  copy.Base.Session = ready.Session;
  return copy;
}

}  // namespace orvane::flow
