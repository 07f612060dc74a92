#include "app/settings.hpp"

#include <fmt/format.h>

#include "app/demo_world.hpp"

namespace orvane::app {

Settings Settings::Production() {
  return {ORVANE_SYNC_TARGET, ORVANE_NEWS_SITE};
}

Settings Settings::Demo() {
  return {fmt::format("{}:{}", demo::kHost, demo::kSyncPort),
          fmt::format("http://{}:{}", demo::kHost, demo::kWebsitePort)};
}

}  // namespace orvane::app
