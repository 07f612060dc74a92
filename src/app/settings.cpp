#include "app/settings.hpp"

#include "app/demo_world.hpp"
#include "util/hex.hpp"

namespace orvane::app {

// The values the build was configured with (cmake/Settings.cmake). The Fabric
// installer jar is set by the program entry, which links it.
Settings Settings::Production() {
  Settings s{ORVANE_SYNC_TARGET, ORVANE_NEWS_SITE, {}, {}, {}, ORVANE_ALLOW_UNSIGNED_UPDATES};
  s.auth.IdentityBase = ORVANE_IDENTITY_BASE;
  s.auth.UserAuthBase = ORVANE_USER_AUTH_BASE;
  s.auth.XstsBase = ORVANE_XSTS_BASE;
  s.auth.GameServicesBase = ORVANE_GAME_SERVICES_BASE;
  s.auth.ClientID = ORVANE_MS_CLIENT_ID;
  auto& meta = s.game.meta;
  meta.manifestBase = ORVANE_GAME_META_BASE;
  meta.librariesBase = ORVANE_GAME_LIBRARIES_BASE;
  meta.assetsBase = ORVANE_GAME_ASSETS_BASE;
  meta.fabricMavenBase = ORVANE_FABRIC_MAVEN_BASE;
  meta.fabricMetaHost = ORVANE_FABRIC_META_HOST;
  meta.runtime.staticHostBase = ORVANE_RUNTIME_HOST;
  meta.runtime.archiveSha256 = ORVANE_RUNTIME_SHA256;
  s.syncChannel.tls = ORVANE_SYNC_TLS;
  s.syncChannel.caPem = FromHex(ORVANE_SYNC_CA_PEM_HEX).value_or("");
  return s;
}

Settings Settings::Demo(const demo::Addresses& world, std::string runtimeSha256) {
  Settings s{demo::HostPort(world.sync), world.website, {}, {}, {}, true};
  s.auth.IdentityBase = world.identity;
  s.auth.UserAuthBase = world.userAuth;
  s.auth.XstsBase = world.xsts;
  s.auth.GameServicesBase = world.gameServices;
  s.auth.ClientID = demo::kClientID;
  s.auth.SiteName = demo::kSiteName;
  s.auth.XboxLiveRelyingParty = demo::kXboxLiveRelyingParty;
  s.auth.GameServicesRelyingParty = demo::kGameServicesRelyingParty;
  auto& meta = s.game.meta;
  meta.manifestBase = world.gameMeta;
  meta.librariesBase = meta.manifestBase + "/libraries/";
  meta.assetsBase = meta.manifestBase + "/assets/";
  meta.fabricMetaHost = world.fabric;
  meta.fabricMavenBase = meta.fabricMetaHost + "/maven/";
  meta.runtime.staticHostBase = world.statics;
  meta.runtime.archiveSha256 = std::move(runtimeSha256);
  return s;
}

}  // namespace orvane::app
