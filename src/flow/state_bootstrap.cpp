#include "flow/state.hpp"
#include "util/log.hpp"

namespace orvane::flow {

StateLoggedIn LoggedInFrom(StateBootstrap base) {
  StateLoggedIn next;
  next.Base = std::move(base);
  return next;
}

namespace {
bool signedIn(const std::shared_ptr<auth::Session>& session) {
  const auth::SessionData data = session->Snapshot();
  return !data.profile.ID.empty() && auth::TokenUsable(data.profile.MSToken);
}
}  // namespace

std::optional<State> ApplyBootstrap(const StateBootstrap& state, const Context&,
                                    const Signal& signal, Services&) {
  StateBootstrap copy = state;
  if (std::holds_alternative<SuccessfullyUpdated>(signal)) {
    copy.Popup = "updated";
    return copy;
  }
  const auto* ready = std::get_if<Ready>(&signal);
  if (ready == nullptr) return copy;

  if (ready->Session) copy.Session = ready->Session;
  if (!ready->Env.platform.empty()) copy.Env = ready->Env;
  if (copy.Session) {
    bool welcome = false;
    copy.Session->Update([&](auth::SessionData& data) {
      if (data.FirstRun && !ready->Continue) {
        data.FirstRun = false;
        welcome = true;
      }
    });
    if (welcome) return copy;
    if (!copy.Session->ID().empty()) {
      if (signedIn(copy.Session)) return LoggedInFrom(copy);
      // A stored sign-in that no longer counts: welcome screen again.
      copy.Session.reset();
      return copy;
    }
  }
  StateLoggedOut out;
  out.Base = copy;
  out.Base.Component = "LoggedOut";
  return out;
}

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
    if (signedIn(ready->Session)) {
      StateBootstrap base = copy.Base;
      base.Session = ready->Session;
      return LoggedInFrom(base);
    }
    copy.Base.Session = ready->Session;
    copy.LoginRedirect.reset();
    return copy;
  }
  return copy;
}

}  // namespace orvane::flow
