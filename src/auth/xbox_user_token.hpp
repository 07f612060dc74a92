// Step 1 of the sign-in chain: Xbox Live user authentication with the
// Microsoft access token.
#pragma once

#include "auth/oauth_token.hpp"
#include "auth/settings.hpp"
#include "auth/xbox_records.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

Result<XboxUserTokenResponse> RequestXboxUserToken(const Context& ctx, const Settings& settings,
                                                   const OAuthToken& msToken);

}  // namespace orvane::auth
