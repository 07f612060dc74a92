/*
 * Builds the demo settings from a running world's address file, named by an environment variable,
 * and a digest read from a second file. A further variable may override the sign-in window; unset
 * or empty leaves it alone.
 */
#include "app/demo_settings.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace orvane::app {

Result<Settings> DemoSettingsFromEnvironment(const char* runtimeDigestFile) {
  const char* file = std::getenv(kDevworldAddressesVariable);
  if (file == nullptr || *file == '\0')
    return Fail(
        "unable to find the demo world: {} is not set (start orvane-devworld --address-file FILE "
        "and set it to FILE)",
        kDevworldAddressesVariable);
  auto world = demo::ReadAddresses(file);
  if (!world) return Fail(world.error());
  std::string digest;
  std::ifstream(runtimeDigestFile) >> digest;
  Settings settings = Settings::Demo(*world, digest);
  if (const char* text = std::getenv(kDemoSignInSecondsVariable);
      text != nullptr && *text != '\0') {
    int seconds = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
    // Parsing stops at the first character that is not a digit, so "30s" leaves end at the "s" and
    // is refused, as are 0 and 301.
    if (error != std::errc() || *end != '\0' || seconds < 1 || seconds > 300)
      return Fail("{} must be a whole number of seconds from 1 to 300, not {:?}",
                  kDemoSignInSecondsVariable, text);
    settings.auth.AttemptLifetime = std::chrono::seconds(seconds);
  }
  return settings;
}

}  // namespace orvane::app
