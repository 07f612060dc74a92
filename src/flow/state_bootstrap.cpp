#include "flow/state.hpp"
#include "util/log.hpp"

namespace orvane::flow {

StateLoggedIn LoggedInFrom(StateBootstrap base) {
  StateLoggedIn next;
  next.Base = std::move(base);
  return next;
}

bool SignedIn(const std::shared_ptr<auth::Session>& session) {
  const auth::SessionData data = session->Snapshot();
  return !data.Profile.ID.empty() && auth::TokenUsable(data.Profile.MSToken);
}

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
      if (SignedIn(copy.Session)) return LoggedInFrom(copy);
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

}  // namespace orvane::flow
