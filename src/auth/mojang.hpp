// The token chain from a Microsoft OAuth token to the player's game profile:
// Xbox Live user authentication, XSTS authorization for the game services,
// the game services' Xbox login, and the profile itself.
#pragma once

#include <optional>
#include <string>

#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "auth/xbox_records.hpp"
#include "util/error.hpp"

namespace orvane::auth {

// The whole chain. The result carries ID, Name and the game access token;
// MSToken is left for the caller to fill. Fails before any request when the
// Microsoft token is not usable.
Result<Profile> RequestMojangProfile(const Settings& settings,
                                     const std::optional<OAuthToken>& msToken);

// The steps, in order.
Result<xbltResponse> receiveXBLToken(const Settings& settings, const OAuthToken& msToken);
Result<std::string> receiveXSTSToken(const Settings& settings, const xbltResponse& xbl);
Result<std::string> loginWithXbox(const Settings& settings, const xbltResponse& xbl,
                                  const std::string& xstsToken);

// The XErr values the XSTS service answers with for accounts it refuses.
inline constexpr std::int64_t kXErrNoXboxAccount = 2148916233;  // 0x8015DC09
inline constexpr std::int64_t kXErrChildAccount = 2148916238;   // 0x8015DC0E

}  // namespace orvane::auth
