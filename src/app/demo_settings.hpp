// Settings of the launchers built for the local demo world (orvane-demo,
// orvane-browser): the addresses of a running orvane-devworld, from the file
// it wrote, and the digest of its runtime archive, from the build.
#pragma once

#include "app/settings.hpp"
#include "util/error.hpp"

namespace orvane::app {

// Names the devworld's address file (orvane-devworld --address-file FILE).
inline constexpr const char* kDevworldAddressesVariable = "ORVANE_DEVWORLD_ADDRESSES";

// Shortens the sign-in attempt's window to this many seconds (1 to 300), so
// tests can see an attempt run out.
inline constexpr const char* kDemoSignInSecondsVariable = "ORVANE_DEMO_SIGN_IN_SECONDS";

// `runtimeDigestFile` is the file the build wrote beside the runtime archive.
Result<Settings> DemoSettingsFromEnvironment(const char* runtimeDigestFile);

}  // namespace orvane::app
