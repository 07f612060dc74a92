#include "auth/microsoft_login.hpp"

#include "auth/mojang.hpp"
#include "auth/msauth.hpp"
#include "util/channel.hpp"
#include "util/log.hpp"

namespace orvane::auth {

namespace {

// How long an ending attempt waits for the redirect requests still open.
constexpr std::chrono::seconds kShutdownLimit{10};

struct AttemptEnd {
  SignInEnd end;
  std::optional<Error> cause;
};
using ResultQueue = Channel<AttemptEnd>;

// The outcome of one redirect request: the token chain, on the attempt's own
// context so that ending the attempt ends its requests, then the session
// update and save. The outcome goes to the watcher; a queue the watcher has
// closed drops it at once.
MsAuth::Handler resultHandler(Settings settings, std::shared_ptr<ResultQueue> results,
                              std::shared_ptr<Session> session, Context attemptCtx) {
  return [=](std::optional<OAuthToken> token, std::optional<Error> err) {
    const std::stop_token stop = attemptCtx.StopToken();
    auto post = [&](SignInEnd end, std::optional<Error> cause) {
      results->Send({end, std::move(cause)}, stop);
    };
    if (err) {
      const SignInEnd end = err->Is<ConsentDenied>() ? SignInEnd::Denied : SignInEnd::Failed;
      post(end, std::move(*err));
    } else if (auto profile = RequestMojangProfile(attemptCtx, settings, token); !profile) {
      post(SignInEnd::Failed,
           Wrap(profile.error(), "unable to get the game profile: {}", profile.error()));
    } else {
      session->Update([&](SessionData& data) {
        data.LastError.reset();
        data.Profile = std::move(*profile);
        data.Profile.MSToken = std::move(token);
      });
      if (auto saved = session->Save(); !saved)
        post(SignInEnd::Failed, Wrap(saved.error(), "unable to save session: {}", saved.error()));
      else
        post(SignInEnd::SignedIn, std::nullopt);
    }
  };
}

}  // namespace

MicrosoftLogins::MicrosoftLogins(Settings settings, EndHandler onEnd)
    : settings_(std::move(settings)), onEnd_(std::move(onEnd)) {}

MicrosoftLogins::~MicrosoftLogins() {
  ending_.request_stop();  // the watchers are joined when watchers_ goes
}

void MicrosoftLogins::Cancel() {
  std::lock_guard lock(mu_);
  cancelling_.request_stop();
  cancelling_ = std::stop_source();
}

Result<std::string> MicrosoftLogins::startMicrosoftLogin(const Context& ctx,
                                                         const std::shared_ptr<Session>& session,
                                                         std::string pageLanguage) {
  auto results = std::make_shared<ResultQueue>(0);
  // Our own child of the caller's context, so that this owner can end it too.
  Context attemptCtx = ctx.WithCancel();
  const std::stop_token stop = attemptCtx.StopToken();

  auto created =
      MsAuth::New(settings_.IdentityBase, settings_.ClientID,
                  resultHandler(settings_, results, session, attemptCtx), std::move(pageLanguage));
  if (!created)
    return Fail(Wrap(created.error(), "unable to start auth server: {}", created.error()));
  std::shared_ptr<MsAuth> auth = std::move(*created);
  auto stopped = [results, stop] {
    results->Send({SignInEnd::Stopped, Error("auth server stopped unexpectedly")}, stop);
  };
  if (auto started = auth->StartServer(attemptCtx, stopped); !started) {
    attemptCtx.Cancel();
    return Fail(Wrap(started.error(), "unable to start auth server: {}", started.error()));
  }
  const std::string address = auth->GetAuthURL();
  log::Info("sign-in started, redirect server on port {}", auth->Port());

  std::stop_token cancelled;
  {
    std::lock_guard lock(mu_);
    cancelled = cancelling_.get_token();
  }
  watchers_.Spawn([auth = std::move(auth), results, attemptCtx, address, cancelled,
                   lifetime = settings_.AttemptLifetime, onEnd = onEnd_,
                   ending = ending_.get_token()]() mutable {
    // Run at once when the owner is already being destroyed or cancelling.
    std::stop_callback endWithOwner(ending, [attemptCtx] { attemptCtx.Cancel(); });
    std::stop_callback endWithCancel(cancelled, [attemptCtx] { attemptCtx.Cancel(); });
    const Context wait = attemptCtx.WithTimeout(lifetime);
    auto outcome = results->Recv(wait.StopToken());
    // Closed before the shutdown: a request still posting must not hold the
    // shutdown up, and anything later is dropped.
    results->Close();
    // Ended from outside, not by its own lifetime: nobody waits for a word.
    const bool endedFromOutside = !outcome && attemptCtx.Done();
    if (outcome && outcome->cause) log::Error("auth server error: {}", *outcome->cause);
    if (!outcome && !endedFromOutside) log::Info("sign-in expired unanswered");
    if (auto down = auth->Shutdown(Context::Background().WithTimeout(kShutdownLimit)); !down)
      log::Error("unable to shutdown auth server: {}", down.error());
    auth.reset();  // joins the serving tasks
    if (endedFromOutside || !onEnd) return;
    if (outcome)
      onEnd({address, outcome->end, std::move(outcome->cause)}, attemptCtx.StopToken());
    else
      onEnd({address, SignInEnd::Expired, std::nullopt}, attemptCtx.StopToken());
  });
  return address;
}

}  // namespace orvane::auth
