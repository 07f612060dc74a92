#include "app/settings.hpp"

#include <fmt/format.h>

#include "app/demo_world.hpp"

namespace orvane::app {

namespace {
std::string demoURL(int port) { return fmt::format("http://{}:{}", demo::kHost, port); }
}  // namespace

Settings Settings::Production() {
  Settings s{ORVANE_SYNC_TARGET, ORVANE_NEWS_SITE, {}};
  s.auth.ClientID = ORVANE_MS_CLIENT_ID;
  return s;
}

Settings Settings::Demo() {
  Settings s{fmt::format("{}:{}", demo::kHost, demo::kSyncPort), demoURL(demo::kWebsitePort), {}};
  s.auth.IdentityBase = demoURL(demo::kIdentityPort);
  s.auth.UserAuthBase = demoURL(demo::kUserAuthPort);
  s.auth.XstsBase = demoURL(demo::kXstsPort);
  s.auth.GameServicesBase = demoURL(demo::kGameServicesPort);
  s.auth.ClientID = demo::kClientID;
  s.auth.SiteName = demo::kSiteName;
  s.auth.XboxLiveRelyingParty = demo::kXboxLiveRelyingParty;
  s.auth.GameServicesRelyingParty = demo::kGameServicesRelyingParty;
  return s;
}

}  // namespace orvane::app
