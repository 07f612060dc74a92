#include "auth/mojang.hpp"

#include "auth/game_login.hpp"
#include "auth/game_profile.hpp"
#include "auth/xbox_user_token.hpp"
#include "auth/xsts_token.hpp"

namespace orvane::auth {

Result<Profile> RequestMojangProfile(const Context& ctx, const Settings& settings,
                                     const std::optional<OAuthToken>& msToken) {
  if (!TokenUsable(msToken)) return Fail("the Microsoft sign-in has ended");

  auto xbl = RequestXboxUserToken(ctx, settings, *msToken);
  if (!xbl) return Fail(Wrap(xbl.error(), "unable to sign in to Xbox Live: {}", xbl.error()));
  auto xsts = RequestXstsToken(ctx, settings, *xbl);
  if (!xsts)
    return Fail(Wrap(xsts.error(), "unable to get Xbox permission for the game: {}", xsts.error()));
  auto login = LoginWithXbox(ctx, settings, *xbl, *xsts);
  if (!login)
    return Fail(Wrap(login.error(), "unable to sign in to the game with Xbox: {}", login.error()));
  auto profile = RequestGameProfile(ctx, settings, login->AccessToken);
  if (profile && login->ExpiresIn > 0) {
    profile->AccessTokenExpiry =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
        std::chrono::seconds(login->ExpiresIn);
  }
  return profile;
}

}  // namespace orvane::auth
