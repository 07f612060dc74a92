// The demo world's loopback addresses; the ports are shared with the
// launcher's demo settings.
#pragma once

#include <string>

#include "app/demo_world.hpp"

namespace orvane::devworld {

using demo::kFabricPort;
using demo::kGameMetaPort;
using demo::kHost;
using demo::kStaticPort;
using demo::kSyncPort;
using demo::kWebsitePort;

std::string BaseURL(int port);

}  // namespace orvane::devworld
