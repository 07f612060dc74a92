#include "app/settings.hpp"

#include "app/demo_world.hpp"

namespace orvane::app {

Settings Settings::Demo(const demo::Addresses& world, std::string runtimeSha256) {
  Settings s;
  s.syncTarget = demo::HostPort(world.sync);
  s.newsSite = world.website;
  s.allowUnsignedUpdates = true;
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
  meta.forgeMavenBase = world.fabric + demo::kForgeMavenPath;
  meta.neoforgeMavenBase = world.fabric + demo::kNeoForgeMavenPath;
  meta.runtime.staticHostBase = world.statics;
  meta.runtime.archiveSha256 = std::move(runtimeSha256);
  meta.runtime.manifestURL = world.statics + demo::kRuntimeIndexPath;
  return s;
}

}  // namespace orvane::app
