// Where the sign-in talks to and how it names itself there. The defaults are
// the real services; the demo world and the tests pass their loopback values.
#pragma once

#include <chrono>
#include <string>

namespace orvane::auth {

struct Settings {
  // Base addresses (scheme, host, optional port; no trailing "/").
  std::string IdentityBase = "https://login.microsoftonline.com";
  std::string UserAuthBase = "https://user.auth.xboxlive.com";
  std::string XstsBase = "https://xsts.auth.xboxlive.com";
  std::string GameServicesBase = "https://api.minecraftservices.com";

  // The application's registration identifier at the identity platform
  // (a GUID text); a build setting.
  std::string ClientID;

  // Values the Xbox services expect in their request records.
  std::string SiteName = "user.auth.xboxlive.com";
  std::string XboxLiveRelyingParty = "http://auth.xboxlive.com";
  std::string GameServicesRelyingParty = "rp://api.minecraftservices.com/";

  // How long a sign-in attempt's redirect server waits for its outcome.
  std::chrono::seconds AttemptLifetime{300};
};

}  // namespace orvane::auth
