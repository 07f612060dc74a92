#include "flow/state.hpp"

namespace orvane::flow {

std::optional<State> ApplyLoggedOut(const StateLoggedOut& state, const Context& ctx,
                                    const Signal& signal, Services& services) {
  StateLoggedOut copy = state;
  if (std::holds_alternative<SuccessfullyUpdated>(signal)) {
    copy.Base.Popup = "updated";
    return copy;
  }
  if (std::holds_alternative<Login>(signal)) {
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
    copy.LoginRedirect = *address;
    return copy;
  }
  if (const auto* ready = std::get_if<Ready>(&signal)) {
    if (!ready->Session) return copy;
    StateBootstrap base = copy.Base;
    base.Session = ready->Session;
    if (SignedIn(ready->Session)) return LoggedInFrom(base);
    if (auto renewed = RenewStoredSignIn(base, ctx, services)) return renewed;
    copy.Base.Session = ready->Session;
    copy.LoginRedirect.reset();
    return copy;
  }
  return copy;
}

}  // namespace orvane::flow
