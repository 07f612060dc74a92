#include "auth/msauth.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "auth/pkce.hpp"
#include "auth/redirect_page.hpp"
#include "auth/sign_in_outcome.hpp"

namespace orvane::auth {

Result<std::string> BuildRedirectURL(const std::string& redirectTemplate, int port) {
  const std::string placeholder = "{{.}}";
  const auto at = redirectTemplate.find(placeholder);
  if (at == std::string::npos) return Fail("template has no port placeholder");
  std::string url = redirectTemplate;
  // Only the first placeholder is replaced: port 50123 turns "localhost:{{.}}" into
  // "localhost:50123".
  url.replace(at, placeholder.size(), std::to_string(port));
  return url;
}

OAuthConfig MicrosoftOAuthConfig(const std::string& identityBase, const std::string& clientID) {
  OAuthConfig conf;
  conf.ClientID = clientID;
  // offline_access asks for a refresh token along with the access token.
  conf.Scopes = {"XboxLive.signin", "offline_access"};
  conf.AuthURL = identityBase + kAuthorizePath;
  conf.TokenURL = identityBase + kTokenPath;
  return conf;
}

Result<std::unique_ptr<MsAuth>> MsAuth::New(const std::string& identityBase,
                                            const std::string& clientID, Handler handler,
                                            std::string pageLanguage) {
  auto state = GenerateStateValue();
  if (!state) return Fail(state.error());
  auto verifier = GenerateCodeVerifier();
  if (!verifier) return Fail(verifier.error());
  std::unique_ptr<MsAuth> auth(new MsAuth());
  auth->conf_ = MicrosoftOAuthConfig(identityBase, clientID);
  auth->state_ = std::move(*state);
  auth->verifier_ = std::move(*verifier);
  auth->handler_ = std::move(handler);
  auth->pageLanguage_ = std::move(pageLanguage);
  return auth;
}

MsAuth::~MsAuth() = default;

std::string MsAuth::GetAuthURL() const {
  // Only the verifier's hash goes into the address; the verifier itself is kept for Exchange,
  // where the token endpoint can match the two.
  return AuthCodeURL(conf_, state_,
                     {{"access_type", "offline"},
                      {"code_challenge", CodeChallengeS256(verifier_)},
                      {"code_challenge_method", "S256"}});
}

Result<> MsAuth::StartServer(const Context& ctx, std::function<void()> onStoppedUnexpectedly) {
  // Stored before Listen, because a request may arrive as soon as serving begins and Exchange uses
  // this context.
  ctx_ = ctx;
  srv_ = std::make_unique<LoopbackServer>(
      [this](const httplib::Request& request, httplib::Response& response) {
        ServeHTTP(request, response);
      });
  // Kept out of the structured log on purpose: it is the serving loop's own
  // end, not an event of the sign-in.
  auto port = srv_->Listen([onStoppedUnexpectedly](bool stopped) {
    // Runs once per loopback address, so twice where IPv6 is available.
    std::fputs(stopped ? "auth server closed\n" : "auth server stopped unexpectedly\n", stderr);
    if (!stopped && onStoppedUnexpectedly) onStoppedUnexpectedly();
  });
  if (!port)
    return Fail(Wrap(port.error(), "unable to listen server on random port: {}", port.error()));
  auto redirect = BuildRedirectURL(kRedirectTemplate, *port);
  if (!redirect)
    return Fail(Wrap(redirect.error(), "unable to build redirect url: {}", redirect.error()));
  conf_.RedirectURL = std::move(*redirect);
  return {};
}

void MsAuth::ServeHTTP(const httplib::Request& request, httplib::Response& response) {
  const std::string code = request.get_param_value("code");
  const std::string state = request.get_param_value("state");

  if (!ConstantTimeEqual(state, state_)) {
    response.status = 403;
    SetRedirectPage(response, RedirectPage::LinkNoLongerValid, pageLanguage_);
    handler_(std::nullopt, Error("state doesn't match"));
    return;
  }
  auto token = [&]() -> Result<OAuthToken> {
    // A refused consent comes back without a code; there is nothing to exchange.
    if (code.empty()) {
      // The standard error code is a short token; anything else stays out of the log.
      std::string reason = request.get_param_value("error");
      const bool plain =
          !reason.empty() && reason.size() <= 64 &&
          reason.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos;
      Error missing = Errorf("no authorization code in the redirect{}",
                             plain ? fmt::format(" ({})", reason) : "");
      if (reason == "access_denied") return Fail(std::move(missing).With(ConsentDenied{}));
      return Fail(std::move(missing));
    }
    return Exchange(ctx_, conf_, code, verifier_);
  }();
  if (!token) {
    response.status = 403;
    SetRedirectPage(
        response,
        token.error().Is<ConsentDenied>() ? RedirectPage::Cancelled : RedirectPage::DidNotComplete,
        pageLanguage_);
    handler_(std::nullopt, Wrap(token.error(), "unable to exchange code: {}", token.error()));
    return;
  }
  // The launcher tells how the rest of the sign-in went; the browser is done.
  response.status = 200;
  SetRedirectPage(response, RedirectPage::Received, pageLanguage_);
  handler_(std::move(*token), std::nullopt);
}

Result<> MsAuth::Shutdown(const Context& ctx) {
  // Without a StartServer call there is nothing to stop, which counts as success.
  if (!srv_) return {};
  return srv_->Shutdown(ctx);
}

}  // namespace orvane::auth
