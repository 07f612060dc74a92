// Step 4 of the sign-in chain: the player's game profile, asked for with the
// game access token.
#pragma once

#include <string>

#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

// ID and Name from the game services, AccessToken the game token; MSToken is
// left empty.
Result<Profile> RequestGameProfile(const Context& ctx, const Settings& settings,
                                   const std::string& gameToken);

}  // namespace orvane::auth
