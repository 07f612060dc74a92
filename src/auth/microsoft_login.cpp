#include "auth/microsoft_login.hpp"

#include "auth/mojang.hpp"
#include "auth/msauth.hpp"
#include "util/channel.hpp"
#include "util/log.hpp"

namespace orvane::auth {

namespace {

using ResultQueue = Channel<Error>;

// The outcome of one redirect request: the token chain, the session update
// and save, then the page reload in every case. Errors go to the watcher; a
// queue the watcher has closed drops them at once.
MsAuth::Handler resultHandler(Settings settings, std::shared_ptr<ResultQueue> results,
                              std::shared_ptr<Session> session, std::function<void()> reloadPage,
                              std::stop_token stop) {
  return [=](std::optional<OAuthToken> token, std::optional<Error> err) {
    auto post = [&](Error e) { results->Send(std::move(e), stop); };
    if (err) {
      post(std::move(*err));
    } else if (auto profile = RequestMojangProfile(settings, token); !profile) {
      post(Wrap(profile.error(), "unable to get profile: {}", profile.error()));
    } else {
      session->Update([&](SessionData& data) {
        data.LastError.reset();
        data.Profile = std::move(*profile);
        data.Profile.MSToken = std::move(token);
      });
      if (auto saved = session->Save(); !saved)
        post(Wrap(saved.error(), "unable to save session: {}", saved.error()));
    }
    if (reloadPage) reloadPage();
  };
}

}  // namespace

MicrosoftLogins::MicrosoftLogins(Settings settings, std::function<void()> reloadPage)
    : settings_(std::move(settings)), reloadPage_(std::move(reloadPage)) {}

MicrosoftLogins::~MicrosoftLogins() {
  ending_.request_stop();  // the watchers are joined when watchers_ goes
}

Result<std::string> MicrosoftLogins::startMicrosoftLogin(const Context& ctx,
                                                         const std::shared_ptr<Session>& session) {
  auto results = std::make_shared<ResultQueue>(0);
  // Our own child of the caller's context, so that this owner can end it too.
  Context attemptCtx = ctx.WithCancel();

  auto created =
      MsAuth::New(settings_.IdentityBase, settings_.ClientID,
                  resultHandler(settings_, results, session, reloadPage_, attemptCtx.StopToken()));
  if (!created)
    return Fail(Wrap(created.error(), "unable to start auth server: {}", created.error()));
  std::shared_ptr<MsAuth> auth = std::move(*created);
  if (auto started = auth->StartServer(attemptCtx); !started) {
    attemptCtx.Cancel();
    return Fail(Wrap(started.error(), "unable to start auth server: {}", started.error()));
  }
  const std::string address = auth->GetAuthURL();
  log::Info("sign-in started, redirect server on port {}", auth->Port());

  const auto lifetime = settings_.AttemptLifetime;
  watchers_.Spawn([auth = std::move(auth), results, attemptCtx, lifetime,
                   ending = ending_.get_token()]() mutable {
    // Runs at once when the owner is already being destroyed.
    std::stop_callback endWithOwner(ending, [attemptCtx] { attemptCtx.Cancel(); });
    const Context wait = attemptCtx.WithTimeout(lifetime);
    auto outcome = results->Recv(wait.StopToken());
    // Closed before the shutdown: a request still posting must not hold the
    // shutdown up, and anything later is dropped.
    results->Close();
    if (outcome) log::Error("auth server error: {}", *outcome);
    if (auto down = auth->Shutdown(attemptCtx); !down)
      log::Error("unable to shutdown auth server: {}", down.error());
    auth.reset();  // joins the serving tasks
  });
  return address;
}

LoginStarter MicrosoftLoginStarter(Settings settings, std::function<void()> reloadPage) {
  auto logins = std::make_shared<MicrosoftLogins>(std::move(settings), std::move(reloadPage));
  return [logins](const Context& ctx, std::shared_ptr<Session> session) {
    return logins->startMicrosoftLogin(ctx, session);
  };
}

}  // namespace orvane::auth
