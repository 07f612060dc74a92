// Step 2 of the sign-in chain: XSTS authorization for the game services, with
// the refusals the service explains through its "XErr" value.
#pragma once

#include <cstdint>
#include <string>

#include "auth/settings.hpp"
#include "auth/xbox_records.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

Result<std::string> RequestXstsToken(const Context& ctx, const Settings& settings,
                                     const XboxUserTokenResponse& xbl);

// The XErr values the XSTS service answers with for accounts it refuses.
inline constexpr std::int64_t kXErrNoXboxAccount = 2148916233;  // 0x8015DC09
inline constexpr std::int64_t kXErrChildAccount = 2148916238;   // 0x8015DC0E

}  // namespace orvane::auth
