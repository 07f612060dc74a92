// The demo world's loopback host; each service takes a free port on it.
#pragma once

#include <string>

#include "app/demo_world.hpp"

namespace orvane::devworld {

using demo::kHost;

std::string BaseURL(int port);

}  // namespace orvane::devworld
