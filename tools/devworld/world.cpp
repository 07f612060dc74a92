/*
 * Builds a service's plain HTTP base URL on kHost, without a trailing slash.
 */
#include "world.hpp"

#include <fmt/format.h>

namespace orvane::devworld {

std::string BaseURL(int port) {
  return fmt::format("http://{}:{}", kHost, port);
}

}  // namespace orvane::devworld
