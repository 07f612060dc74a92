// One Microsoft sign-in attempt: the OAuth configuration, the anti-forgery
// state and PKCE verifier, and the local redirect server that receives the
// authorization code and exchanges it.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/loopback_server.hpp"
#include "auth/oauth_client.hpp"
#include "auth/oauth_token.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

inline constexpr const char* kRedirectTemplate = "http://localhost:{{.}}/";
inline constexpr const char* kAuthorizePath = "/consumers/oauth2/v2.0/authorize";
inline constexpr const char* kTokenPath = "/consumers/oauth2/v2.0/token";

// The launcher's client at the identity platform: its identifier, scopes and
// endpoints, without a redirect address.
OAuthConfig MicrosoftOAuthConfig(const std::string& identityBase, const std::string& clientID);

class MsAuth {
 public:
  // Called once per request to the redirect server, inside the request, with
  // the exchanged token or the error (a refused consent carries ConsentDenied).
  using Handler = std::function<void(std::optional<OAuthToken> token, std::optional<Error> err)>;

  // A new attempt with a fresh state value and verifier; no server yet.
  // `identityBase` is the identity platform's base address; the player's
  // browser is answered in `pageLanguage` ("en", "ru" or "ua").
  static Result<std::unique_ptr<MsAuth>> New(const std::string& identityBase,
                                             const std::string& clientID, Handler handler,
                                             std::string pageLanguage = "en");
  ~MsAuth();

  // The authorization address, with the PKCE challenge (S256).
  std::string GetAuthURL() const;
  // Opens the loopback listener, starts serving and fixes the redirect address.
  // `onStoppedUnexpectedly` runs when serving ends without a shutdown.
  Result<> StartServer(const Context& ctx, std::function<void()> onStoppedUnexpectedly = {});
  // The server's one handler, for every path.
  void ServeHTTP(const httplib::Request& request, httplib::Response& response);
  // Graceful shutdown, waiting at most until `ctx` ends.
  Result<> Shutdown(const Context& ctx);

  const OAuthConfig& Config() const { return conf_; }
  int Port() const { return srv_ ? srv_->Port() : 0; }

 private:
  MsAuth() = default;

  std::unique_ptr<LoopbackServer> srv_;
  OAuthConfig conf_;
  std::string state_;
  std::string verifier_;
  Handler handler_;
  std::string pageLanguage_;
  Context ctx_ = Context::Background();  // requests' context, set by StartServer
};

// The redirect template with `port` in place of "{{.}}".
Result<std::string> BuildRedirectURL(const std::string& redirectTemplate, int port);

}  // namespace orvane::auth
