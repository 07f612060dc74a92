#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/demo_world.hpp"

namespace orvane::app {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every address a build setting decides, by name.
Pairs addresses(const Settings& s) {
  const auto& m = s.game.meta;
  return {{"identity", s.auth.IdentityBase},
          {"user auth", s.auth.UserAuthBase},
          {"xsts", s.auth.XstsBase},
          {"game services", s.auth.GameServicesBase},
          {"news", s.newsSite},
          {"manifest", m.manifestBase},
          {"libraries", m.librariesBase},
          {"assets", m.assetsBase},
          {"fabric maven", m.fabricMavenBase},
          {"fabric meta", m.fabricMetaHost},
          {"runtime host", m.runtime.staticHostBase}};
}

TEST(Settings, ProductionHoldsTheConfiguredValues) {
  const auto s = Settings::Production();
  const Pairs configured{{"identity", ORVANE_IDENTITY_BASE},
                         {"user auth", ORVANE_USER_AUTH_BASE},
                         {"xsts", ORVANE_XSTS_BASE},
                         {"game services", ORVANE_GAME_SERVICES_BASE},
                         {"news", ORVANE_NEWS_SITE},
                         {"manifest", ORVANE_GAME_META_BASE},
                         {"libraries", ORVANE_GAME_LIBRARIES_BASE},
                         {"assets", ORVANE_GAME_ASSETS_BASE},
                         {"fabric maven", ORVANE_FABRIC_MAVEN_BASE},
                         {"fabric meta", ORVANE_FABRIC_META_HOST},
                         {"runtime host", ORVANE_RUNTIME_HOST}};
  EXPECT_EQ(addresses(s), configured);
  EXPECT_EQ(s.syncTarget, ORVANE_SYNC_TARGET);
  EXPECT_EQ(s.auth.ClientID, ORVANE_MS_CLIENT_ID);
  EXPECT_EQ(s.game.meta.runtime.archiveSha256, ORVANE_RUNTIME_SHA256);
  // What the real Xbox services expect is no build setting.
  EXPECT_EQ(s.auth.SiteName, "user.auth.xboxlive.com");
  EXPECT_EQ(s.auth.XboxLiveRelyingParty, "http://auth.xboxlive.com");
  EXPECT_EQ(s.auth.GameServicesRelyingParty, "rp://api.minecraftservices.com/");
}

// The test builds are configured without overrides, so the defaults of
// cmake/Settings.cmake meet the defaults the modules carry for themselves.
TEST(Settings, BuildDefaultsAreTheRealServices) {
  const auto s = Settings::Production();
  const auth::Settings authDefaults;
  const meta::MetaSettings metaDefaults;
  EXPECT_EQ(s.auth.IdentityBase, authDefaults.IdentityBase);
  EXPECT_EQ(s.auth.UserAuthBase, authDefaults.UserAuthBase);
  EXPECT_EQ(s.auth.XstsBase, authDefaults.XstsBase);
  EXPECT_EQ(s.auth.GameServicesBase, authDefaults.GameServicesBase);
  EXPECT_EQ(s.game.meta.manifestBase, metaDefaults.manifestBase);
  EXPECT_EQ(s.game.meta.librariesBase, metaDefaults.librariesBase);
  EXPECT_EQ(s.game.meta.assetsBase, metaDefaults.assetsBase);
  EXPECT_EQ(s.game.meta.fabricMavenBase, metaDefaults.fabricMavenBase);
  EXPECT_EQ(s.game.meta.fabricMetaHost, metaDefaults.fabricMetaHost);
  EXPECT_EQ(s.syncTarget, "sync.orvane.example:29145");
  EXPECT_EQ(s.newsSite, "https://orvane.example");
}

TEST(Settings, DemoPointsEveryServiceAtTheLocalDemoWorld) {
  const auto s = Settings::Demo("ab12");
  const auto at = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
  const Pairs expected{{"identity", at(demo::kIdentityPort)},
                       {"user auth", at(demo::kUserAuthPort)},
                       {"xsts", at(demo::kXstsPort)},
                       {"game services", at(demo::kGameServicesPort)},
                       {"news", at(demo::kWebsitePort)},
                       {"manifest", at(demo::kGameMetaPort)},
                       {"libraries", at(demo::kGameMetaPort) + "/libraries/"},
                       {"assets", at(demo::kGameMetaPort) + "/assets/"},
                       {"fabric maven", at(demo::kFabricPort) + "/maven/"},
                       {"fabric meta", at(demo::kFabricPort)},
                       {"runtime host", at(demo::kStaticPort)}};
  EXPECT_EQ(addresses(s), expected);
  EXPECT_EQ(s.syncTarget, "127.0.0.1:" + std::to_string(demo::kSyncPort));
  EXPECT_EQ(s.game.meta.runtime.archiveSha256, "ab12");
  EXPECT_EQ(s.auth.ClientID, demo::kClientID);
  EXPECT_EQ(s.auth.SiteName, demo::kSiteName);
  EXPECT_EQ(s.auth.XboxLiveRelyingParty, demo::kXboxLiveRelyingParty);
  EXPECT_EQ(s.auth.GameServicesRelyingParty, demo::kGameServicesRelyingParty);
}

}  // namespace
}  // namespace orvane::app
