/*
 * Checks which addresses the launcher talks to, in a production build and in a demo one.
 * Production settings are compared with literal service addresses. Demo settings start from a set
 * of loopback addresses, which travel as JSON from ToJSON to ParseAddresses and become settings
 * together with the digest of the runtime archive. The last test walks the demo path from its
 * start, an environment variable naming the address file, and so changes state shared by the whole
 * process.
 */
#include "app/settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/demo_settings.hpp"
#include "app/demo_world.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::app {
namespace {

using ::testing::HasSubstr;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every address a build setting decides, by name.
Pairs addresses(const Settings& s) {
  // The names make a failed comparison say which address is wrong. Vectors compare in order, so
  // the expected list in the demo test must keep this order. The sync target is not in the list
  // and is checked on its own.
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
          {"forge maven", m.forgeMavenBase},
          {"neoforge maven", m.neoforgeMavenBase},
          {"runtime host", m.runtime.staticHostBase},
          {"runtime index", m.runtime.manifestURL}};
}

// The test builds are configured without overrides, so the defaults of
// cmake/Settings.cmake, the one place they are written, are the real services.
TEST(Settings, BuildDefaultsAreTheRealServices) {
  const auto s = Settings::Production();
  EXPECT_EQ(s.auth.IdentityBase, "https://login.microsoftonline.com");
  EXPECT_EQ(s.auth.UserAuthBase, "https://user.auth.xboxlive.com");
  EXPECT_EQ(s.auth.XstsBase, "https://xsts.auth.xboxlive.com");
  EXPECT_EQ(s.auth.GameServicesBase, "https://api.minecraftservices.com");
  EXPECT_EQ(s.game.meta.manifestBase, "https://launchermeta.mojang.com");
  // The comparison is exact, so a closing slash is part of the value: this base has one, the
  // manifest base above has none.
  EXPECT_EQ(s.game.meta.librariesBase, "https://libraries.minecraft.net/");
  EXPECT_EQ(s.game.meta.assetsBase, "https://resources.download.minecraft.net/");
  EXPECT_EQ(s.game.meta.fabricMavenBase, "https://maven.fabricmc.net/");
  EXPECT_EQ(s.game.meta.fabricMetaHost, "");
  EXPECT_EQ(s.game.meta.forgeMavenBase, "https://maven.minecraftforge.net/");
  EXPECT_EQ(s.game.meta.neoforgeMavenBase, "https://maven.neoforged.net/releases/");
  EXPECT_EQ(s.game.meta.runtime.manifestURL,
            "https://launchermeta.mojang.com/v1/products/java-runtime/"
            "2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json");
  EXPECT_EQ(s.syncTarget, "sync.orvane.example:29145");
  EXPECT_EQ(s.newsSite, "https://orvane.example");
  EXPECT_EQ(s.build.headRender, "https://crafatar.com");
  // What the real Xbox services expect is no build setting.
  EXPECT_EQ(s.auth.SiteName, "user.auth.xboxlive.com");
  EXPECT_EQ(s.auth.XboxLiveRelyingParty, "http://auth.xboxlive.com");
  EXPECT_EQ(s.auth.GameServicesRelyingParty, "rp://api.minecraftservices.com/");
}

// A demo world as orvane-devworld reports it: a port of its own per service.
demo::Addresses world() {
  const auto at = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
  // Filled by position, so a change in the order of the fields must be followed here. The demo
  // test shows where each port ends up: 40001 is sync, 40002 the news site, 40003 the game files,
  // 40004 the mod loaders, 40005 the runtime, and 40006 to 40009 the sign-in services.
  return {at(40001), at(40002), at(40003), at(40004), at(40005),
          at(40006), at(40007), at(40008), at(40009)};
}

TEST(Settings, DemoPointsEveryServiceAtTheRunningDemoWorld) {
  const auto s = Settings::Demo(world(), "ab12");
  // Services that share a port are told apart by path: the manifest, libraries and assets all come
  // from 40003, the last two under /libraries/ and /assets/.
  const Pairs expected{{"identity", "http://127.0.0.1:40006"},
                       {"user auth", "http://127.0.0.1:40007"},
                       {"xsts", "http://127.0.0.1:40008"},
                       {"game services", "http://127.0.0.1:40009"},
                       {"news", "http://127.0.0.1:40002"},
                       {"manifest", "http://127.0.0.1:40003"},
                       {"libraries", "http://127.0.0.1:40003/libraries/"},
                       {"assets", "http://127.0.0.1:40003/assets/"},
                       {"fabric maven", "http://127.0.0.1:40004/maven/"},
                       {"fabric meta", "http://127.0.0.1:40004"},
                       {"forge maven", "http://127.0.0.1:40004/forge-maven/"},
                       {"neoforge maven", "http://127.0.0.1:40004/neoforge-maven/"},
                       {"runtime host", "http://127.0.0.1:40005"},
                       {"runtime index", "http://127.0.0.1:40005/java-runtime/all.json"}};
  EXPECT_EQ(addresses(s), expected);
  EXPECT_EQ(s.syncTarget, "127.0.0.1:40001");
  EXPECT_EQ(s.game.meta.runtime.archiveSha256, "ab12");
  EXPECT_EQ(s.auth.ClientID, demo::kClientID);
  EXPECT_EQ(s.auth.SiteName, demo::kSiteName);
  EXPECT_EQ(s.auth.XboxLiveRelyingParty, demo::kXboxLiveRelyingParty);
  EXPECT_EQ(s.auth.GameServicesRelyingParty, demo::kGameServicesRelyingParty);
}

TEST(DemoAddresses, ReadBackWhatTheDevworldWrites) {
  EXPECT_EQ(demo::ParseAddresses(demo::ToJSON(world())), world());
  auto other = world();
  // Loopback has more than one spelling: the name localhost, the bracketed IPv6 address and other
  // 127.x.x.x addresses must be accepted and read back unchanged.
  other.website = "http://localhost:8080";
  other.xsts = "http://[::1]:8081";
  other.identity = "http://127.1.2.3:8082";
  EXPECT_EQ(demo::ParseAddresses(demo::ToJSON(other)), other);
}

// The demo launchers send tokens to these addresses: only this machine will do.
TEST(DemoAddresses, RefuseAnythingButLoopbackHTTP) {
  // Only the website differs from a valid set, so a refusal can come from nothing else.
  const auto withWebsite = [](std::string address) {
    auto w = world();
    w.website = std::move(address);
    return demo::ToJSON(w);
  };
  const std::pair<std::string, std::string> cases[] = {
      {withWebsite("https://127.0.0.1:443"),
       "\"website\": https://127.0.0.1:443 is not an http://"},
      {withWebsite("http://example.org:80"), "http://example.org:80 is not a loopback address"},
      {withWebsite("http://10.0.0.1:80"), "is not a loopback address"},
      {withWebsite("http://127.0.0.1.example.org:80"), "is not a loopback address"},
      {withWebsite("http://localhost.example.org:80"), "is not a loopback address"},
      {withWebsite("http://127.0.0.1"), "does not end in a port number"},
      {withWebsite("http://127.0.0.1:0"), "does not end in a port number"},
      {withWebsite("http://127.0.0.1:65536"), "does not end in a port number"},
      {withWebsite("http://127.0.0.1:80/news"), "does not end in a port number"},
      {R"({"sync": "http://127.0.0.1:1"})", "no \"website\" address"},
      {R"(["http://127.0.0.1:1"])", "not a JSON object"},
      {"orvane-devworld ready", "not a JSON object"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    auto parsed = demo::ParseAddresses(text);
    ASSERT_FALSE(parsed);
    EXPECT_THAT(parsed.error().Message(), HasSubstr(error));
  }
}

// The variable naming the address file, set for one test.
class AddressFileVariable {
 public:
  // Without a value the variable is cleared, not left alone, so one inherited from the shell
  // cannot reach the test.
  explicit AddressFileVariable(const std::optional<std::filesystem::path>& value) {
    if (value)
      platform::SetEnvironmentValue(kDevworldAddressesVariable, value->string());
    else
      platform::ClearEnvironmentValue(kDevworldAddressesVariable);
  }
  // Clears the variable and does not bring back an earlier value. Each block below therefore sets
  // its own, and two of these objects should not overlap.
  ~AddressFileVariable() { platform::ClearEnvironmentValue(kDevworldAddressesVariable); }
};

TEST(DemoSettings, ComeFromTheAddressFileTheVariableNames) {
  test::TempDir dir;
  test::WriteFile(dir / "world.json", demo::ToJSON(world()) + "\n");
  // Both files end in a newline, as text files do; the digest must come out as "cafe01" without
  // it.
  test::WriteFile(dir / "runtime.sha256", "cafe01\n");
  // Kept in a variable because the calls below take a pointer into it.
  const std::string digest = (dir / "runtime.sha256").string();
  {
    AddressFileVariable set(dir / "world.json");
    auto s = DemoSettingsFromEnvironment(digest.c_str());
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_EQ(s->syncTarget, "127.0.0.1:40001");
    EXPECT_EQ(s->game.meta.runtime.archiveSha256, "cafe01");
  }
  {
    AddressFileVariable unset(std::nullopt);
    auto s = DemoSettingsFromEnvironment(digest.c_str());
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().Message(),
                HasSubstr("ORVANE_DEVWORLD_ADDRESSES is not set (start orvane-devworld "
                          "--address-file FILE"));
  }
  {
    AddressFileVariable missing(dir / "gone.json");
    auto s = DemoSettingsFromEnvironment(digest.c_str());
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().Message(), HasSubstr("unable to read the demo world's addresses: open " +
                                               (dir / "gone.json").string()));
  }
  {
    // The file lacks the other addresses too, but the error must be about the remote one it has.
    test::WriteFile(dir / "far.json", R"({"sync": "http://192.0.2.1:1"})");
    AddressFileVariable remote(dir / "far.json");
    auto s = DemoSettingsFromEnvironment(digest.c_str());
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().Message(), HasSubstr("unable to read the demo world's addresses from " +
                                               (dir / "far.json").string() +
                                               ": \"sync\": http://192.0.2.1:1 is not a loopback"));
  }
}

}  // namespace
}  // namespace orvane::app
