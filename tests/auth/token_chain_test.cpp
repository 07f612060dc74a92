// The Xbox Live / XSTS / game-services chain against the demo world's
// services on 127.0.0.1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/mojang.hpp"
#include "identity/identity_services.hpp"
#include "net/request.hpp"

namespace orvane::auth {
namespace {

using devworld::identity::Behaviour;
using devworld::identity::IdentityConfig;
using devworld::identity::IdentityServices;
using namespace std::chrono_literals;

// Checks RequestMojangProfile, which turns a Microsoft token into a game profile by four requests
// in a row: user authentication, XSTS, the game's Xbox login and the profile. The world answers on
// loopback ports, records the requests it gets and fails at the step that SetBehaviour() picks. A
// test can therefore judge a run from both ends: by the profile or error returned to the caller,
// and by the number and text of the requests sent on the way. Each test has its own world and
// starts with an empty request list.
IdentityConfig loopbackConfig() {
  IdentityConfig c;
  c.IdentityPort = c.UserAuthPort = c.XstsPort = c.GameServicesPort = 0;
  return c;
}

class TokenChain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.Start()); }

  // The access token comes from the world, which answers a made-up one with 401. The expiry is
  // counted from now: 1h is usable, -5s ran out five seconds ago, and nullopt leaves the token
  // without an expiry.
  auth::OAuthToken msToken(std::optional<std::chrono::seconds> expiresIn = 1h) {
    auth::OAuthToken t{world.IssueMicrosoftToken(), "bearer", "refresh", std::nullopt};
    if (expiresIn)
      t.Expiry =
          std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
          *expiresIn;
    return t;
  }

  IdentityServices world{loopbackConfig()};
};

TEST_F(TokenChain, YieldsTheProfileAndSendsTheRecordsInTheServicesKeyOrder) {
  const auto token = msToken();
  auto profile = RequestMojangProfile(Context::Background(), world.LauncherSettings(), token);
  ASSERT_TRUE(profile) << profile.error().Message();
  EXPECT_EQ(profile->ID, world.Config().PlayerID);
  EXPECT_EQ(profile->Name, world.Config().PlayerName);
  EXPECT_FALSE(profile->AccessToken.empty());
  EXPECT_FALSE(profile->MSToken) << "left for the caller";

  const auto requests = world.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].path, "/user/authenticate");
  EXPECT_EQ(requests[0].contentType, "application/json");
  // Compared as text because the key order is what matters; parsing both sides into nlohmann::json
  // would sort the keys and hide a change.
  EXPECT_EQ(requests[0].body,
            R"({"Properties":{"AuthMethod":"RPS","SiteName":"user.auth.devworld.test",)"
            R"("RpsTicket":"d=)" +
                token.AccessToken +
                R"("},"RelyingParty":"http://auth.devworld.test","TokenType":"JWT"})");

  EXPECT_EQ(requests[1].path, "/xsts/authorize");
  const auto xsts = nlohmann::json::parse(requests[1].body);
  // The world makes this token during the run, so it is read out of the body and put back into the
  // expected text. That pins the key order and everything around the token, not its value.
  const std::string userToken = xsts["Properties"]["UserTokens"][0];
  EXPECT_EQ(requests[1].body,
            R"({"Properties":{"SandboxId":"RETAIL","UserTokens":[")" + userToken +
                R"("]},"RelyingParty":"rp://api.devworld.test/","TokenType":"JWT"})");

  EXPECT_EQ(requests[2].path, "/authentication/login_with_xbox");
  const std::string identityToken = nlohmann::json::parse(requests[2].body)["identityToken"];
  EXPECT_EQ(requests[2].body, R"({"identityToken":")" + identityToken + R"("})");
  EXPECT_EQ(identityToken.rfind("XBL3.0 x=", 0), 0u);
  EXPECT_NE(identityToken.find(';'), std::string::npos);

  EXPECT_EQ(requests[3].method, "GET");
  EXPECT_EQ(requests[3].path, "/minecraft/profile");
}

struct FailureCase {
  const char* name;
  Behaviour behaviour;
  std::string message;  // exact, or a prefix when `prefix`
  // Requests the case causes, the failing one included. An answer without a user entry counts 2:
  // the chain still asks XSTS and stops only before the game login, where the user is needed.
  std::size_t requests;
  bool prefix = false;
};

TEST_F(TokenChain, EachFailureEndsTheChainWithItsMessage) {
  // Changes one step of a default Behaviour, so that no other step can be the reason for the
  // failure.
  auto with = [](auto change) {
    Behaviour b;
    change(b);
    return b;
  };
  const std::vector<FailureCase> cases = {
      {"user authentication fails",
       with([](Behaviour& b) { b.userAuth = Behaviour::UserAuth::ServerError; }),
       "unable to sign in to Xbox Live: response code is 500", 1},
      {"no user entry", with([](Behaviour& b) { b.userAuth = Behaviour::UserAuth::EmptyXui; }),
       "unable to sign in to the game with Xbox: the Xbox Live answer names no user", 2},
      {"no Xbox account", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::NoXboxAccount; }),
       "unable to get Xbox permission for the game: this Microsoft account has no Xbox profile", 2},
      {"child account", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::ChildAccount; }),
       "unable to get Xbox permission for the game: a child's account that is not in a "
       "Microsoft family",
       2},
      {"another XErr", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::OtherXErr; }),
       "unable to get Xbox permission for the game: response code is 401", 2},
      {"401 that is not JSON", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::NotJSON; }),
       "unable to get Xbox permission for the game: an Xbox refusal that cannot be read: ", 2,
       true},
      {"XSTS status 500", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::ServerError; }),
       "unable to get Xbox permission for the game: response code is 500", 2},
      {"Xbox login fails",
       with([](Behaviour& b) { b.xboxLogin = Behaviour::XboxLogin::ServerError; }),
       "unable to sign in to the game with Xbox: response code is 500", 3},
      {"no game profile", with([](Behaviour& b) { b.profile = Behaviour::Profile::NoProfile; }),
       "this account owns no game profile", 4},
      {"profile answer not JSON",
       with([](Behaviour& b) { b.profile = Behaviour::Profile::NotJSON; }),
       "the game profile cannot be read: ", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.SetBehaviour(c.behaviour);
    // The world keeps its request list for the whole test, so only the difference counts: the
    // first case takes it from 0 to 1, the second from 1 to 3, which is 2.
    const std::size_t before = world.Requests().size();
    auto profile = RequestMojangProfile(Context::Background(), world.LauncherSettings(), msToken());
    ASSERT_FALSE(profile);
    if (c.prefix) {
      EXPECT_EQ(profile.error().Message().rfind(c.message, 0), 0u) << profile.error().Message();
    } else {
      EXPECT_EQ(profile.error().Message(), c.message);
    }
    EXPECT_EQ(world.Requests().size() - before, c.requests);
  }
}

TEST_F(TokenChain, StatusErrorsStayFindableAndBadBodiesAreQuoted) {
  Behaviour b;
  b.xsts = Behaviour::Xsts::ServerError;
  world.SetBehaviour(b);
  auto failed = RequestMojangProfile(Context::Background(), world.LauncherSettings(), msToken());
  ASSERT_FALSE(failed);
  // Find looks for the typed cause beneath the added text, so a caller can read the status code
  // without taking the message apart.
  const auto* status = failed.error().Find<net::ErrHttpCode>();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->Code, 500);

  // Clears the XSTS failure too; left set, it would end the chain at the second step, before the
  // profile is asked for.
  b = {};
  b.profile = Behaviour::Profile::NotJSON;
  world.SetBehaviour(b);
  failed = RequestMojangProfile(Context::Background(), world.LauncherSettings(), msToken());
  ASSERT_FALSE(failed);
  const std::string& text = failed.error().Message();
  EXPECT_NE(text.find("; data: <html>Bad Gateway</html>"), std::string::npos) << text;
}

TEST_F(TokenChain, AnUnusableTokenSendsNothing) {
  // Four tokens that must be turned down before anything is sent: none at all, one that ran out,
  // one with 5 seconds left, and one with an empty access token. The third shows that a token
  // close to its end already counts as ended.
  for (auto token :
       {std::optional<auth::OAuthToken>{}, std::optional(msToken(-5s)), std::optional(msToken(5s)),
        std::optional(auth::OAuthToken{"", "bearer", "", std::nullopt})}) {
    auto profile = RequestMojangProfile(Context::Background(), world.LauncherSettings(), token);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().Message(), "the Microsoft sign-in has ended");
  }
  EXPECT_TRUE(world.Requests().empty());

  // A token without expiry counts as usable.
  EXPECT_TRUE(
      RequestMojangProfile(Context::Background(), world.LauncherSettings(), msToken(std::nullopt)));
}

// Ending the caller's context ends the chain: a cancelled sign-in sends
// nothing more, and its error says it was cancelled.
TEST_F(TokenChain, EndsWithTheCallersContext) {
  Context ctx = Context::Background().WithCancel();
  // Cancelled before the call, so not even the first request may go out.
  ctx.Cancel();
  auto profile = RequestMojangProfile(ctx, world.LauncherSettings(), msToken());
  ASSERT_FALSE(profile);
  EXPECT_TRUE(profile.error().Is<Canceled>()) << profile.error().Message();
  EXPECT_TRUE(world.Requests().empty());
}

TEST_F(TokenChain, UnreachableOrRefusingServicesAreReportedAsTheFirstStep) {
  // This token has no expiry and is not empty, so it passes the local check and is turned down by
  // the service instead.
  auto refused = RequestMojangProfile(Context::Background(), world.LauncherSettings(),
                                      auth::OAuthToken{"not-issued", "bearer", "", std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "unable to sign in to Xbox Live: response code is 401");

  // Taken before Stop(), so the chain goes to the ports the world has just left.
  const Settings settings = world.LauncherSettings();
  world.Stop();
  auto down = RequestMojangProfile(Context::Background(), settings, msToken());
  ASSERT_FALSE(down);
  // Only the start is compared, as the rest is the network error's own wording.
  EXPECT_EQ(down.error().Message().rfind("unable to sign in to Xbox Live: unable to send post "
                                         "request: ",
                                         0),
            0u)
      << down.error().Message();
}

}  // namespace
}  // namespace orvane::auth
