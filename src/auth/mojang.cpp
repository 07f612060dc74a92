/*
 * Runs the sign-in chain in order, each step feeding a later one: Microsoft token, Xbox user
 * token, XSTS token, game login, profile. The first failure ends the chain, with its step named in
 * the error.
 */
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
  // Needs both earlier answers: the user hash comes from xbl, the token from xsts.
  auto login = LoginWithXbox(settings, *xbl, *xsts);
  if (!login) return Fail(Wrap(login.error(), "unable to login in xbox: {}", login.error()));
  auto profile = RequestGameProfile(settings, login->AccessToken);
  // A lifetime of 3600 sets the expiry one hour from now; zero or less leaves it unset.
  if (profile && login->ExpiresIn > 0) {
    profile->AccessTokenExpiry =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
        std::chrono::seconds(login->ExpiresIn);
  }
  return profile;
}

}  // namespace orvane::auth
