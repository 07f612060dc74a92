#include "flow/state.hpp"

namespace orvane::flow {

namespace {

// The sign-in options' word on how the last sign-in went, which a new attempt
// makes past (an update's notice is not one of them).
bool isSignInWord(const std::optional<std::string>& popup) {
  for (const char* word :
       {kPopupSignInExpired, kPopupSignInTimedOut, kPopupSignInCancelled, kPopupSignInFailed})
    if (popup == word) return true;
  return false;
}

// Ends the attempt in progress, if any; its server stops and it reports nothing.
void endAttempt(StateLoggedOut& state, Services& services) {
  if (!state.LoginRedirect) return;
  if (services.cancelMicrosoftLogin) services.cancelMicrosoftLogin();
  state.LoginRedirect.reset();
}

void openInBrowser(const std::string& address, Services& services) {
  if (services.openInBrowser) services.openInBrowser(address);
}

std::optional<State> startLogin(StateLoggedOut copy, const Context& ctx, Services& services) {
  endAttempt(copy, services);
  if (!copy.Base.Session) {
    auto storage = services.sessionStorage;
    copy.Base.Session = std::make_shared<auth::Session>(storage);
  }
  auto address = services.startMicrosoftLogin
                     ? services.startMicrosoftLogin(ctx, copy.Base.Session)
                     : Result<std::string>(tl::unexpect, Error("sign-in is not available"));
  if (!address) {
    const std::string text = address.error().Message();
    copy.Base.Session->Update([&](auth::SessionData& data) { data.LastError = text; });
    return copy;
  }
  if (isSignInWord(copy.Base.Popup)) copy.Base.Popup.reset();
  copy.LoginRedirect = *address;
  openInBrowser(*address, services);
  return copy;
}

// Only the attempt in progress moves the page; one given up or replaced is past.
std::optional<State> loginEnded(StateLoggedOut copy, const auth::SignInOutcome& outcome) {
  if (copy.LoginRedirect != outcome.Address) return copy;
  copy.LoginRedirect.reset();
  switch (outcome.End) {
    case auth::SignInEnd::SignedIn:
      if (SignedIn(copy.Base.Session)) return LoggedInFrom(copy.Base);
      return copy;
    case auth::SignInEnd::Denied:
      copy.Base.Popup = kPopupSignInCancelled;
      return copy;
    case auth::SignInEnd::Expired:
    case auth::SignInEnd::Stopped:
      copy.Base.Popup = kPopupSignInTimedOut;
      return copy;
    case auth::SignInEnd::Failed:
      copy.Base.Popup = kPopupSignInFailed;
      if (outcome.Cause) {
        const std::string text = outcome.Cause->Message();
        copy.Base.Session->Update([&](auth::SessionData& data) { data.LastError = text; });
      }
      return copy;
  }
  return copy;
}

}  // namespace

std::optional<State> ApplyLoggedOut(const StateLoggedOut& state, const Context& ctx,
                                    const Signal& signal, SignalChannel& signals,
                                    Services& services) {
  StateLoggedOut copy = state;
  if (std::holds_alternative<SuccessfullyUpdated>(signal)) {
    copy.Base.Popup = "updated";
    return copy;
  }
  if (std::holds_alternative<Login>(signal)) return startLogin(std::move(copy), ctx, services);
  if (std::holds_alternative<CancelLogin>(signal)) {
    endAttempt(copy, services);
    return copy;
  }
  if (std::holds_alternative<OpenLoginPage>(signal)) {
    if (copy.LoginRedirect) openInBrowser(*copy.LoginRedirect, services);
    return copy;
  }
  if (const auto* ended = std::get_if<LoginEnded>(&signal))
    return loginEnded(std::move(copy), ended->Outcome);
  if (const auto* ready = std::get_if<Ready>(&signal)) {
    if (!ready->Session) return copy;
    // A page that starts over has forgotten the sign-in it showed.
    endAttempt(copy, services);
    StateBootstrap base = copy.Base;
    base.Session = ready->Session;
    if (SignedIn(ready->Session)) return LoggedInFrom(base);
    if (auto renewed = RenewStoredSignIn(base, ctx, signals, services)) return renewed;
    copy.Base.Session = ready->Session;
    return copy;
  }
  return copy;
}

}  // namespace orvane::flow
