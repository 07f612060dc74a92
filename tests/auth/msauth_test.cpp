// One sign-in attempt's redirect server: the authorization address, the
// answers to each kind of request, loopback-only listening and shutdown.
#include "auth/msauth.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "auth/pkce.hpp"
#include "auth/sign_in_outcome.hpp"
#include "auth_fixture.hpp"
#include "identity/identity_services.hpp"
#include "support/generated_body.hpp"
#include "support/resident_memory.hpp"

namespace orvane::auth {
namespace {

using devworld::identity::IdentityConfig;
using devworld::identity::IdentityServices;
using namespace testing;

// Port 0 asks the system for a free port, so runs side by side do not collide. The real addresses
// have to be read from the world once it has started.
IdentityConfig loopbackConfig() {
  IdentityConfig c;
  c.IdentityPort = c.UserAuthPort = c.XstsPort = c.GameServicesPort = 0;
  return c;
}

// What one call of the sign-in callback delivered, reduced to plain values that a test can compare
// later: a token on success, or the error's text together with whether it was a ConsentDenied.
struct Outcome {
  std::optional<auth::OAuthToken> token;
  std::optional<std::string> error;
  bool denied = false;
};

class RedirectServer : public ::testing::Test {
 protected:
  // The order matters: the world has to be running before its address is handed to MsAuth, and
  // auth->Port() is only asked for after StartServer. A failed ASSERT here keeps the test body
  // from running.
  void SetUp() override {
    ASSERT_TRUE(world.Start());
    auto created = MsAuth::New(
        world.IdentityBase(), world.Config().ClientID,
        [this](std::optional<auth::OAuthToken> t, std::optional<Error> e) {
          // The lock lets the callback run on a different thread from the test, which reads the
          // list through taken().
          std::lock_guard lock(mu);
          outcomes.push_back({std::move(t), e ? std::optional(e->Message()) : std::nullopt,
                              e && e->Is<ConsentDenied>()});
        });
    ASSERT_TRUE(created);
    auth = std::move(*created);
    ASSERT_TRUE(auth->StartServer(ctx));
  }
  void TearDown() override {
    // The check is for a test that has already shut the server down and reset auth itself.
    if (auth) EXPECT_TRUE(auth->Shutdown(ctx));
  }
  // Hands over the outcomes gathered so far and leaves the list empty, so each call shows only
  // what arrived since the previous one. That is why tests can expect exactly one outcome per
  // request.
  std::vector<Outcome> taken() {
    std::lock_guard lock(mu);
    return std::exchange(outcomes, {});
  }
  std::string local(const std::string& pathAndQuery) {
    return "http://localhost:" + std::to_string(auth->Port()) + pathAndQuery;
  }

  // Members are destroyed in reverse order, so outcomes and mu go before auth, whose callback
  // writes to them. The server therefore has to be shut down in TearDown, before destruction
  // begins.
  IdentityServices world{loopbackConfig()};
  Context ctx = Context::Background().WithCancel();
  std::unique_ptr<MsAuth> auth;
  std::mutex mu;
  std::vector<Outcome> outcomes;
};

TEST(Pkce, ChallengeFollowsRfc7636AndValuesHaveTheirForms) {
  // The worked example of RFC 7636, appendix B.
  EXPECT_EQ(CodeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const auto verifier = GenerateCodeVerifier();
  ASSERT_TRUE(verifier);
  // 32 bytes in base64url without padding take 43 characters (256 bits at 6 per character, rounded
  // up). This is also the shortest verifier RFC 7636 allows.
  EXPECT_TRUE(std::regex_match(*verifier, std::regex("[A-Za-z0-9_-]{43}")));
  EXPECT_NE(*verifier, *GenerateCodeVerifier());
  const auto state = GenerateStateValue();
  ASSERT_TRUE(state);
  // The form of a random (version 4) UUID: the third group starts with the version digit 4 and the
  // fourth with one of 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      *state, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  // Besides equal and different texts, these cases cover lengths: "abc" against "abcd" must fail
  // although one is a prefix of the other, and two empty texts count as equal.
  EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
  EXPECT_TRUE(ConstantTimeEqual("", ""));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abcd"));
  EXPECT_FALSE(ConstantTimeEqual("", "a"));
}

TEST_F(RedirectServer, AuthorizationAddressCarriesTheChosenPortAndPkce) {
  const std::string url = auth->GetAuthURL();
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(url.rfind(world.IdentityBase() + "/consumers/oauth2/v2.0/authorize?", 0), 0u) << url;
  auto q = QueryOf(url);
  EXPECT_EQ(q["response_type"], "code");
  EXPECT_EQ(q["client_id"], world.Config().ClientID);
  EXPECT_EQ(q["redirect_uri"], "http://localhost:" + std::to_string(auth->Port()) + "/");
  EXPECT_EQ(q["scope"], "XboxLive.signin offline_access");
  EXPECT_EQ(q["access_type"], "offline");
  EXPECT_EQ(q["code_challenge_method"], "S256");
  // An S256 challenge is a 32-byte SHA-256 digest in unpadded base64url, hence 43 characters. A
  // state is 32 hex digits and 4 hyphens, hence 36.
  EXPECT_EQ(q["code_challenge"].size(), 43u);
  EXPECT_EQ(q["state"].size(), 36u);
  EXPECT_EQ(auth->Config().TokenURL, world.IdentityBase() + "/consumers/oauth2/v2.0/token");
  EXPECT_EQ(auth->Config().Scopes, (std::vector<std::string>{"XboxLive.signin", "offline_access"}));
  // QueryOf turns the plus back into a space, so the raw address is searched as well to pin how
  // the space is encoded.
  EXPECT_NE(url.find("scope=XboxLive.signin+offline_access"), std::string::npos);
}

TEST_F(RedirectServer, ListensOnLoopbackAddressesOnly) {
  const int port = auth->Port();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(AcceptsConnections("127.0.0.1", port));
  if (IPv6LoopbackAvailable()) EXPECT_TRUE(AcceptsConnections("::1", port));
  // A machine without an outside IPv4 address skips this check, as one without IPv6 loopback skips
  // the one above.
  if (auto outside = platform::OutsideIPv4Address()) {
    EXPECT_FALSE(AcceptsConnections(*outside, port)) << "reachable on " << *outside;
  }
}

TEST_F(RedirectServer, AnswersEveryRequestOnceWithItsOutcome) {
  const std::string state = QueryOf(auth->GetAuthURL())["state"];
  std::string forged = state;
  // Changes a single character and keeps the length, so only a comparison of the contents can tell
  // the forged state apart. Choosing 'b' when the first character is already 'a' makes sure the
  // two differ.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  struct Case {
    std::string request;
    int status;
    std::string error;
    std::string page;  // what the player's browser shows
    bool denied = false;
  };
  // The cases go one step further each time. The first three fail on the state, even when a code
  // is present; the next two carry the right state but no code; the last has both and is refused
  // by the token endpoint. Only access_denied counts as the player's own refusal, server_error
  // does not. All share one state, so a failed request must not use it up.
  const std::vector<Case> cases = {
      {"/favicon.ico", 403, "state doesn't match", "no longer valid"},
      {"/?code=abc", 403, "state doesn't match", "no longer valid"},
      {"/?code=abc&state=" + forged, 403, "state doesn't match", "no longer valid"},
      {"/?state=" + state + "&error=access_denied&error_description=no", 403,
       "unable to exchange code: no authorization code in the redirect (access_denied)",
       "Sign-in cancelled", true},
      {"/?state=" + state + "&error=server_error", 403,
       "unable to exchange code: no authorization code in the redirect (server_error)",
       "did not complete"},
      {"/?code=never-issued&state=" + state, 403,
       "unable to exchange code: cannot fetch token: status 400: invalid_grant: the code is "
       "unknown or was already used",
       "did not complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const Page answer = Fetch(local(c.request));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_NE(answer.body.find(c.page), std::string::npos) << answer.body;
    // The outcome is read as soon as the page has arrived, so the callback has to run before the
    // response is complete.
    auto got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].token);
    EXPECT_EQ(got[0].error.value_or(""), c.error);
    EXPECT_EQ(got[0].denied, c.denied);
  }
}

TEST_F(RedirectServer, ExchangesTheCodeWithTheVerifierAndSendsThePlayerBack) {
  // Consent returns the redirect itself rather than following it, so the test can inspect the
  // address and then play the browser's part with Fetch.
  Page redirect = Consent(auth->GetAuthURL());
  ASSERT_EQ(redirect.status, 302);
  ASSERT_EQ(redirect.location.rfind(local("/?code="), 0), 0u) << redirect.location;
  const Page answer = Fetch(redirect.location);
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("go back to the launcher"), std::string::npos) << answer.body;
  auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].token) << got[0].error.value_or("");
  EXPECT_FALSE(got[0].token->AccessToken.empty());
  EXPECT_FALSE(got[0].token->RefreshToken.empty());
  ASSERT_TRUE(got[0].token->Expiry);
  EXPECT_GT(*got[0].token->Expiry, std::chrono::system_clock::now() + std::chrono::minutes(50));

  // The same code a second time: the identity platform refuses it.
  EXPECT_EQ(Fetch(redirect.location).status, 403);
  got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error.value_or("").rfind("unable to exchange code: cannot fetch token", 0), 0u);

  // The token endpoint saw the verifier whose challenge the authorization carried.
  const auto requests = world.Requests();
  // The replayed code reached the token endpoint too; find_if takes the earliest request, which
  // belongs to the exchange that succeeded.
  const auto token = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.path == "/consumers/oauth2/v2.0/token";
  });
  ASSERT_NE(token, requests.end());
  EXPECT_EQ(token->contentType, "application/x-www-form-urlencoded");
  auto form = QueryOf("?" + token->body);
  EXPECT_EQ(form["grant_type"], "authorization_code");
  EXPECT_EQ(form["client_id"], world.Config().ClientID);
  EXPECT_EQ(form["redirect_uri"], local("/"));
  // Hashing the verifier that was sent must give the challenge in the address. GetAuthURL is
  // called again here, so the challenge has to stay the same for the whole attempt.
  EXPECT_EQ(CodeChallengeS256(form["code_verifier"]),
            QueryOf(auth->GetAuthURL())["code_challenge"]);
}

TEST_F(RedirectServer, RefusesALargeBodyWithoutHoldingIt) {
  // Peak memory never goes down, so the difference is what the upload added. The body is 256 MiB
  // (256 << 20 bytes) and the allowance 32 MiB, so buffering even a quarter of it would fail the
  // test.
  const long before = test::PeakRssKiB();
  auto huge = test::PostGenerated(auth->Port(), "/", 256u << 20);
  ASSERT_TRUE(huge) << httplib::to_string(huge.error());
  EXPECT_EQ(huge->status, 413);
  EXPECT_TRUE(taken().empty()) << "the handler never saw the request";
  if (test::kResidentMemoryIsMeaningful)
    EXPECT_LT(test::PeakRssKiB() - before, 32 * 1024) << "peak RSS grew by more than 32 MiB";

  // Pins the limit to the byte: 65537 is refused with 413, while 65536 gets through and receives
  // the handler's own 403. The single outcome at the end belongs to the second request.
  auto justOver = test::PostGenerated(auth->Port(), "/", 64 * 1024 + 1);
  ASSERT_TRUE(justOver);
  EXPECT_EQ(justOver->status, 413);
  auto atLimit = test::PostGenerated(auth->Port(), "/", 64 * 1024);
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->status, 403) << "a body within the limit reaches the handler";
  EXPECT_EQ(taken().size(), 1u);
}

TEST_F(RedirectServer, ShutdownClosesTheListener) {
  // Read while the server is still listening, because the checks after Shutdown need the number.
  const int port = auth->Port();
  ASSERT_TRUE(auth->Shutdown(ctx));
  EXPECT_FALSE(AcceptsConnections("127.0.0.1", port));
  if (IPv6LoopbackAvailable()) EXPECT_FALSE(AcceptsConnections("::1", port));
  auth.reset();
}

}  // namespace
}  // namespace orvane::auth
