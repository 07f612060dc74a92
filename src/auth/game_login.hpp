// Step 3 of the sign-in chain: the game services' Xbox login, which yields the
// game access token and its lifetime.
#pragma once

#include <string>

#include "auth/settings.hpp"
#include "auth/xbox_records.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

Result<GameLoginResponse> LoginWithXbox(const Context& ctx, const Settings& settings,
                                        const XboxUserTokenResponse& xbl,
                                        const std::string& xstsToken);

}  // namespace orvane::auth
