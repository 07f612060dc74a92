// A public OAuth 2.0 client for the authorization-code grant with PKCE: the
// authorization address, the exchange of a code for a token and the renewal
// of a token through its refresh token.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "auth/oauth_token.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

struct OAuthConfig {
  std::string ClientID;
  std::vector<std::string> Scopes;
  std::string AuthURL;
  std::string TokenURL;
  std::string RedirectURL;
};

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Form encoding of one value: unreserved characters stay, a space becomes
// "+", every other byte "%XX".
std::string QueryEscape(std::string_view text);
// "k=v&k=v", keys sorted, each part escaped.
std::string EncodeQuery(QueryParams params);

// The authorize endpoint with "response_type", "client_id", "redirect_uri",
// "scope", "state" and the given extra parameters.
std::string AuthCodeURL(const OAuthConfig& conf, const std::string& state,
                        const QueryParams& extra);

// Exchanges `code` at the token endpoint (grant "authorization_code", with the
// client identifier, redirect address and PKCE verifier). Neither the code nor
// the verifier nor any token appears in an error's text.
Result<OAuthToken> Exchange(const Context& ctx, const OAuthConfig& conf, const std::string& code,
                            const std::string& verifier);

// Payload of a token request the server refused with "invalid_grant": the
// code or refresh token is expired or revoked, and only a new sign-in helps.
struct GrantRefused {};

// A new token for `refreshToken` (grant "refresh_token", with the client
// identifier and the scopes). An answer without a refresh token keeps the one
// given. No token appears in an error's text.
Result<OAuthToken> Refresh(const Context& ctx, const OAuthConfig& conf,
                           const std::string& refreshToken);

}  // namespace orvane::auth
