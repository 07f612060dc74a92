#include "auth/xbox_user_token.hpp"

#include "net/request.hpp"

namespace orvane::auth {

Result<XboxUserTokenResponse> RequestXboxUserToken(const Context& ctx, const Settings& settings,
                                                   const OAuthToken& msToken) {
  XboxUserTokenRequest request;
  request.Properties.AuthMethod = "RPS";
  request.Properties.SiteName = settings.SiteName;
  request.Properties.RpsTicket = "d=" + msToken.AccessToken;
  request.RelyingParty = settings.XboxLiveRelyingParty;
  request.TokenType = "JWT";

  XboxUserTokenResponse answer;
  auto posted = net::PostRequest(ctx, settings.UserAuthBase + "/user/authenticate",
                                 ToJSON(request).dump(), answer);
  if (!posted) return Fail(posted.error());
  return answer;
}

}  // namespace orvane::auth
