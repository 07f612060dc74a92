#include "auth/game_login.hpp"

#include "net/request.hpp"

namespace orvane::auth {

Result<GameLoginResponse> LoginWithXbox(const Context& ctx, const Settings& settings,
                                        const XboxUserTokenResponse& xbl,
                                        const std::string& xstsToken) {
  if (xbl.DisplayClaims.Xui.empty()) return Fail("the Xbox Live answer names no user");
  GameLoginRequest request;
  request.IdentityToken = "XBL3.0 x=" + xbl.DisplayClaims.Xui.front().Uhs + ";" + xstsToken;

  GameLoginResponse answer;
  auto posted = net::PostRequest(ctx, settings.GameServicesBase + "/authentication/login_with_xbox",
                                 ToJSON(request).dump(), answer);
  if (!posted) return Fail(posted.error());
  return answer;
}

}  // namespace orvane::auth
