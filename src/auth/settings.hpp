// Where the sign-in talks to and how it names itself there. The launcher's
// settings name the real services; the demo world and the tests pass their
// loopback values.
#pragma once

#include <chrono>
#include <string>

namespace orvane::auth {

struct Settings {
  // Base addresses (scheme, host, optional port; no trailing "/").
  std::string IdentityBase;
  std::string UserAuthBase;
  std::string XstsBase;
  std::string GameServicesBase;

  // The application's registration identifier at the identity platform
  // (a GUID text); a build setting.
  std::string ClientID;

  // Values the Xbox services expect in their request records.
  std::string SiteName = "user.auth.xboxlive.com";
  std::string XboxLiveRelyingParty = "http://auth.xboxlive.com";
  std::string GameServicesRelyingParty = "rp://api.minecraftservices.com/";

  // How long a sign-in attempt's redirect server waits for its outcome.
  std::chrono::seconds AttemptLifetime{300};
  // A game token that ends sooner than this is renewed before it is used.
  std::chrono::seconds GameTokenMargin{300};
};

}  // namespace orvane::auth
