#include "app/demo_settings.hpp"

#include <cstdlib>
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
  return Settings::Demo(*world, digest);
}

}  // namespace orvane::app
