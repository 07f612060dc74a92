// Settings of the launchers built for the local demo world.
#pragma once

#include <fstream>
#include <string>

#include "app/settings.hpp"

namespace orvane::app {

// The demo world's settings with the digest of its runtime archive, read from
// the file the build wrote beside the archive.
inline Settings DemoSettingsFromBuild(const char* runtimeDigestFile) {
  std::string digest;
  std::ifstream(runtimeDigestFile) >> digest;
  return Settings::Demo(digest);
}

}  // namespace orvane::app
