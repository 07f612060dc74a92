#include "auth/mojang.hpp"

#include "auth/game_login.hpp"
#include "auth/game_profile.hpp"
#include "auth/xbox_user_token.hpp"
#include "auth/xsts_token.hpp"

namespace orvane::auth {

Result<Profile> RequestMojangProfile(const Settings& settings,
                                     const std::optional<OAuthToken>& msToken) {
  if (!TokenUsable(msToken)) return Fail("token is invalid");

  auto xbl = RequestXboxUserToken(settings, *msToken);
  if (!xbl) return Fail(Wrap(xbl.error(), "unable to get xblt: {}", xbl.error()));
  auto xsts = RequestXstsToken(settings, *xbl);
  if (!xsts) return Fail(Wrap(xsts.error(), "unable to get xsts: {}", xsts.error()));
  auto gameToken = LoginWithXbox(settings, *xbl, *xsts);
  if (!gameToken)
    return Fail(Wrap(gameToken.error(), "unable to login in xbox: {}", gameToken.error()));
  return RequestGameProfile(settings, *gameToken);
}

}  // namespace orvane::auth
