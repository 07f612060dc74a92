#include "flow/microsoft_sign_in.hpp"

#include "auth/microsoft_login.hpp"

namespace orvane::flow {

void UseMicrosoftSignIn(Services& services, auth::Settings settings, SignalChannel& signals,
                        std::function<void()> afterEnd, std::function<std::string()> pageLanguage) {
  auto logins = std::make_shared<auth::MicrosoftLogins>(
      std::move(settings), [&signals, afterEnd = std::move(afterEnd)](auth::SignInOutcome outcome,
                                                                      std::stop_token stop) {
        if (signals.Send(LoginEnded{std::move(outcome)}, stop) && afterEnd) afterEnd();
      });
  services.startMicrosoftLogin = [logins, pageLanguage = std::move(pageLanguage)](
                                     const Context& ctx, std::shared_ptr<auth::Session> session) {
    return logins->startMicrosoftLogin(ctx, session, pageLanguage ? pageLanguage() : "en");
  };
  services.cancelMicrosoftLogin = [logins] { logins->Cancel(); };
}

}  // namespace orvane::flow
