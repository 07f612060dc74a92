// The account across launcher runs, against the demo world's identity
// services with short token lifetimes: a restart after both tokens ran out
// plays without the sign-in page, one with the services stopped plays offline
// with the saved game token, a refused renewal asks to sign in again (and
// leaves no token in the file), and signing out lets another player sign in.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/app.hpp"
#include "auth/auth_fixture.hpp"
#include "auth/game_profile.hpp"
#include "identity/identity_services.hpp"
#include "support/app_harness.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

using devworld::identity::Behaviour;
using devworld::identity::IdentityServices;
using nlohmann::json;
using namespace std::chrono_literals;

// The launcher counts a Microsoft token as ended 10 s before its expiry, and
// renews a game token 17 s before (the test's margin): both end 3 s after
// they are issued, while the services still take them for the test's checks
// and the game token itself lasts long enough to play offline with.
constexpr auto kMicrosoftLifetime = 13s;
constexpr auto kGameLifetime = 20s;
constexpr auto kGameMargin = 17s;
constexpr auto kBothEnded = 3500ms;

// One launcher run: an App over the test's folders and key store, its game
// side reduced to a one-modpack list, an instant preparation and a game that
// only records the token it was given.
class Launcher {
 public:
  Launcher(app::Settings settings, std::shared_ptr<platform::KeyStore> keys,
           std::vector<std::string>& gameTokens) {
    app = std::make_unique<app::App>(app::AppOptions{
        .settings = std::move(settings),
        .keyStore = std::move(keys),
        .connectSync = [] { return Result<std::shared_ptr<sync::TSyncClient>>(nullptr); },
        .wireServices =
            [&gameTokens](flow::Services& services, const Context&) {
              services.modpackListTask = [](const Context& ctx, flow::SignalChannel& signals) {
                game::ModpackInfo pack;
                pack.Id = "meadow";
                signals.Send(flow::OpenServerSelectorReady{{pack}}, ctx.StopToken());
              };
              services.fullPrepare = [](const Context& ctx, flow::SignalChannel& signals,
                                        game::Server, std::filesystem::path, bool) {
                signals.Send(flow::DownloadingComplete{}, ctx.StopToken());
              };
              services.gameTask = [&gameTokens](const Context& ctx, flow::SignalChannel& signals,
                                                game::Server,
                                                std::shared_ptr<auth::Session> session) {
                gameTokens.push_back(session->AccessToken());
                signals.Send(flow::StopGame{}, ctx.StopToken());
              };
            }});
    engine = std::jthread([this] { app->startup(ctx, runtime); });
  }
  ~Launcher() {
    ctx.Cancel();
    engine = {};
  }

  // Makes a bound call and reads states until one satisfies `done`.
  json callUntil(const std::function<Result<>()>& call,
                 const std::function<bool(const json&)>& done) {
    auto next = std::async(std::launch::async, [this] { return app->State(); });
    EXPECT_TRUE(call());
    for (int i = 0; i < 50; ++i) {
      auto state = next.get();
      if (!state) {
        ADD_FAILURE() << state.error().Message();
        return json();
      }
      seen.push_back(*state);
      if (done(*state)) return *state;
      next = std::async(std::launch::async, [this] { return app->State(); });
    }
    ADD_FAILURE() << "no such state; last: " << seen.back().dump();
    return json();
  }

  std::unique_ptr<app::App> app;
  std::vector<json> seen;

 private:
  test::FakeRuntime runtime;
  Context ctx = Context::Background().WithCancel();
  std::jthread engine;
};

bool is(const json& state, const char* component) {
  return state.value("component", "") == component;
}
std::string playerName(const json& state) {
  return state["state"]["session"]["profile"].value("name", "");
}

class Account : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.Start()); }

  std::unique_ptr<Launcher> start() {
    app::Settings settings;
    settings.build.appName = folders.AppName();
    settings.auth = world.LauncherSettings();
    settings.auth.GameTokenMargin = kGameMargin;
    return std::make_unique<Launcher>(settings, keys, gameTokens);
  }

  // Signs in from the sign-in options as the player the consent page picks.
  json signIn(Launcher& launcher, const std::string& player) {
    const auto redirect =
        launcher.callUntil([&] { return launcher.app->LoginMicrosoft(); },
                           [](const json& s) { return s["login_redirect"].is_string(); });
    const auto consent = auth::testing::Consent(redirect["login_redirect"], "allow", player);
    EXPECT_EQ(consent.status, 302);
    // The player's browser is sent back; the launcher moves on by itself.
    return launcher.callUntil(
        [&]() -> Result<> {
          EXPECT_EQ(auth::testing::Fetch(consent.location).status, 200);
          return {};
        },
        [](const json& s) { return is(s, "LoggedIn"); });
  }

  json firstSignIn(Launcher& launcher) {
    launcher.callUntil([&] { return launcher.app->JSReady(); },
                       [](const json& s) { return is(s, "Bootstrap"); });
    launcher.callUntil([&] { return launcher.app->Continue(); },
                       [](const json& s) { return is(s, "LoggedOut"); });
    return signIn(launcher, "0");
  }

  // The profile the session file holds now, and its game token.
  auth::Profile storedProfile() {
    platform::DataProtection protection(keys);
    auto plain =
        protection.Unprotect(test::ReadFile(home / "config" / "OrvaneLauncher" / "sess.json"));
    EXPECT_TRUE(plain);
    auto data = auth::DecodeSessionFile(plain.value_or(""));
    EXPECT_TRUE(data);
    return data ? data->Profile : auth::Profile{};
  }
  std::string storedGameToken() { return storedProfile().AccessToken; }

  std::size_t requestsTo(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : world.Requests()) n += r.path == path;
    return n;
  }

  test::TempDir home;
  test::UserFolders folders{home.Path()};
  IdentityServices world{{.TokenLifetime = kMicrosoftLifetime, .GameTokenLifetime = kGameLifetime}};
  std::shared_ptr<platform::KeyStore> keys = std::make_shared<test::MemoryKeyStore>();
  std::vector<std::string> gameTokens;
};

TEST_F(Account, ARestartAfterBothTokensEndedPlaysWithAFreshTokenAndSignOutSwitchesPlayer) {
  std::string oldToken;
  {
    auto launcher = start();
    EXPECT_EQ(playerName(firstSignIn(*launcher)), world.Config().PlayerName);
    oldToken = storedGameToken();
  }
  std::this_thread::sleep_for(kBothEnded);
  const auto consentPages = requestsTo("/consumers/oauth2/v2.0/authorize");
  const auto tokenRequests = requestsTo("/consumers/oauth2/v2.0/token");

  auto launcher = start();
  const auto landing = launcher->callUntil([&] { return launcher->app->JSReady(); },
                                           [](const json& s) { return !is(s, "Bootstrap"); });
  ASSERT_TRUE(is(landing, "LoggedIn")) << landing.dump();
  EXPECT_EQ(playerName(landing), world.Config().PlayerName);
  EXPECT_EQ(requestsTo("/consumers/oauth2/v2.0/authorize"), consentPages) << "no sign-in page";
  EXPECT_GT(requestsTo("/consumers/oauth2/v2.0/token"), tokenRequests) << "refreshed";

  launcher->callUntil([&] { return launcher->app->OpenServerSelector(); },
                      [](const json& s) { return s["server"]["list"].is_array(); });
  launcher->callUntil([&] { return launcher->app->SelectServer("meadow"); },
                      [](const json& s) { return s["server"]["current"]["state"] == "ready"; });
  // Running, then ready again once the game has ended.
  launcher->callUntil([&] { return launcher->app->RunGame(); },
                      [](const json& s) { return s["server"]["current"]["state"] == "ready"; });
  ASSERT_EQ(gameTokens.size(), 1u);
  EXPECT_NE(gameTokens[0], oldToken);
  auto profile =
      auth::RequestGameProfile(Context::Background(), world.LauncherSettings(), gameTokens[0]);
  ASSERT_TRUE(profile) << "the game services take the game's token";
  EXPECT_EQ(profile->Name, world.Config().PlayerName);

  const auto out = launcher->callUntil([&] { return launcher->app->SignOut(); },
                                       [](const json& s) { return is(s, "LoggedOut"); });
  EXPECT_EQ(out["session"]["profile"], json::object());
  EXPECT_EQ(playerName(signIn(*launcher, "1")), world.Config().SecondPlayerName);
}

TEST_F(Account, ARefusedRenewalLandsOnTheSignInOptionsWithTheReason) {
  {
    auto launcher = start();
    firstSignIn(*launcher);
  }
  Behaviour revoked;
  revoked.refresh = Behaviour::Refresh::InvalidGrant;
  world.SetBehaviour(revoked);
  std::this_thread::sleep_for(kBothEnded);

  auto launcher = start();
  const auto out = launcher->callUntil([&] { return launcher->app->JSReady(); },
                                       [](const json& s) { return !is(s, "Bootstrap"); });
  EXPECT_TRUE(is(out, "LoggedOut")) << out.dump();
  EXPECT_EQ(out["popup"], "signin_expired");
  EXPECT_EQ(storedGameToken(), "") << "the refused sign-in's tokens leave the file";
  EXPECT_EQ(storedProfile().Name, world.Config().PlayerName);
}

// A restart once the Microsoft token has ended, with the sign-in services out
// of reach: signed in offline, and the game gets the saved game token, which
// still lasts.
TEST_F(Account, AnOfflineRestartAfterTheMicrosoftTokenEndedPlaysWithTheSavedGameToken) {
  {
    auto launcher = start();
    firstSignIn(*launcher);
  }
  const std::string saved = storedGameToken();
  std::this_thread::sleep_for(kBothEnded);
  world.Stop();

  auto launcher = start();
  const auto landing = launcher->callUntil([&] { return launcher->app->JSReady(); },
                                           [](const json& s) { return !is(s, "Bootstrap"); });
  ASSERT_TRUE(is(landing, "LoggedIn")) << landing.dump();
  EXPECT_EQ(landing["signin_offline"], true);
  launcher->callUntil([&] { return launcher->app->OpenServerSelector(); },
                      [](const json& s) { return s["server"]["list"].is_array(); });
  launcher->callUntil([&] { return launcher->app->SelectServer("meadow"); },
                      [](const json& s) { return s["server"]["current"]["state"] == "ready"; });
  launcher->callUntil([&] { return launcher->app->RunGame(); },
                      [](const json& s) { return s["server"]["current"]["state"] == "ready"; });
  ASSERT_EQ(gameTokens.size(), 1u);
  EXPECT_EQ(gameTokens[0], saved);
  EXPECT_EQ(storedGameToken(), saved) << "kept for later";
}

}  // namespace
}  // namespace orvane::integration
