// Mojang's side of signing in: from a Microsoft OAuth token to the player's
// game profile, through the chain's steps (xbox_user_token, xsts_token,
// game_login, game_profile).
#pragma once

#include <optional>

#include "auth/oauth_token.hpp"
#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

// The whole chain. The result carries ID, Name, the game access token and,
// when the services gave its lifetime, its expiry; MSToken is left for the
// caller to fill. Fails before any request when the
// Microsoft token is not usable. Ending `ctx` ends the request under way.
Result<Profile> RequestMojangProfile(const Context& ctx, const Settings& settings,
                                     const std::optional<OAuthToken>& msToken);

}  // namespace orvane::auth
