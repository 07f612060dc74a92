// Renewing a stored sign-in against the demo world's identity services: the
// refresh grant, the chain for an ending game token, refusals, unreachable
// services, one renewal at a time, and no token in the log.
#include "auth/session_renewal.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "auth/game_profile.hpp"
#include "auth/mojang.hpp"
#include "auth/oauth_client.hpp"
#include "identity/identity_services.hpp"
#include "support/log_capture.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::auth {
namespace {

using devworld::identity::Behaviour;
using devworld::identity::IdentityServices;
using devworld::identity::Received;
using namespace std::chrono_literals;

// The cast brings the system clock's own tick to nanoseconds, the unit of Instant.
Instant fromNow(std::chrono::seconds ahead) {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
         ahead;
}

class SessionRenewal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.Start()); }

  // A session signed in through the demo world (consent skipped), its tokens
  // then aged as a test needs.
  std::shared_ptr<Session> signedIn(std::chrono::seconds microsoftLeft,
                                    std::chrono::seconds gameLeft) {
    const auto settings = world.LauncherSettings();
    auto session = std::make_shared<Session>(storage);
    // The refresh token comes from the token endpoint, as a sign-in gets it.
    auto refresh = world.IssueRefreshToken();
    // The chain for the game token needs a Microsoft token that still works, so it first gets one
    // good for an hour. The lifetimes the test asked for are put in only afterwards, which is how
    // a session can hold an expired Microsoft token next to a real game token.
    auto profile = RequestMojangProfile(
        Context::Background(), settings,
        OAuthToken{world.IssueMicrosoftToken(), "bearer", refresh, fromNow(1h)});
    EXPECT_TRUE(profile) << profile.error().Message();
    profile->MSToken =
        OAuthToken{world.IssueMicrosoftToken(), "bearer", refresh, fromNow(microsoftLeft)};
    profile->AccessTokenExpiry = fromNow(gameLeft);
    // Changes the session in memory only. The failure cases below count on no sess.json existing
    // until a renewal saves one.
    session->Update([&](SessionData& data) { data.Profile = *profile; });
    return session;
  }

  // Signing in through signedIn leaves no entry here, so whatever a test finds was sent by the
  // renewal.
  std::vector<Received> tokenRequests() const {
    std::vector<Received> out;
    for (auto& r : world.Requests())
      if (r.path == "/consumers/oauth2/v2.0/token") out.push_back(r);
    return out;
  }

  // dir has to stay declared before storage, whose initializer builds the file path from it.
  IdentityServices world;
  test::TempDir dir;
  std::shared_ptr<SessionStorage> storage = std::make_shared<SessionStorage>(SessionStorage{
      dir / "sess.json",
      std::make_shared<platform::DataProtection>(std::make_shared<test::MemoryKeyStore>())});
};

TEST_F(SessionRenewal, ExpiredTokensAreRenewedSavedAndAcceptedWithoutLoggingAnyToken) {
  test::LogCapture logs;
  // The Microsoft token ran out a second ago and the game token has a minute left, so both the
  // refresh grant and the chain have to run.
  auto session = signedIn(-1s, 60s);  // game token inside the five-minute margin
  const Profile before = session->Snapshot().Profile;
  SessionRenewer renewer(world.LauncherSettings());
  ASSERT_TRUE(renewer.Renew(Context::Background(), *session));

  const Profile after = session->Snapshot().Profile;
  EXPECT_EQ(after.ID, before.ID);
  ASSERT_TRUE(after.MSToken);
  EXPECT_NE(after.MSToken->AccessToken, before.MSToken->AccessToken);
  EXPECT_NE(after.MSToken->RefreshToken, before.MSToken->RefreshToken) << "the rotated one kept";
  EXPECT_TRUE(TokenUsable(after.MSToken));
  EXPECT_NE(after.AccessToken, before.AccessToken);
  ASSERT_TRUE(after.AccessTokenExpiry);
  // The old end was a minute away, so a bound of 23 hours shows that the new token's own end was
  // recorded.
  EXPECT_GT(*after.AccessTokenExpiry, fromNow(23h));
  // A changed token could still be a useless one, so the new game token is tried against the
  // profile service.
  EXPECT_TRUE(
      RequestGameProfile(Context::Background(), world.LauncherSettings(), after.AccessToken));

  const auto requests = tokenRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  // The body is compared as one text, which fixes the order of the parameters and the plus in the
  // scope. The refresh token sent is the one held before the renewal.
  EXPECT_EQ(requests[0].body,
            "client_id=" + world.Config().ClientID + "&grant_type=refresh_token&refresh_token=" +
                before.MSToken->RefreshToken + "&scope=XboxLive.signin+offline_access");

  // A second Session over the same storage sees only what is in the file, so this proves that
  // Renew saved by itself; the test never calls Save.
  Session reloaded(storage);
  ASSERT_TRUE(reloaded.Load(Context::Background()));
  EXPECT_EQ(reloaded.Snapshot().Profile, after);

  // Good tokens: nothing is asked for.
  const auto asked = world.Requests().size();
  // Counts requests of every kind, so neither the token endpoint nor any step of the chain may be
  // contacted.
  ASSERT_TRUE(renewer.Renew(Context::Background(), *session));
  EXPECT_EQ(world.Requests().size(), asked);

  // Finding this line shows that the capture receives the renewal's messages; without it the
  // checks for secrets could pass on an empty log.
  EXPECT_TRUE(logs.Contains("microsoft sign-in refreshed"));
  for (const auto& secret : world.Secrets())
    EXPECT_FALSE(logs.Contains(secret)) << "a token reached the log";
}

TEST_F(SessionRenewal, AnEndingGameTokenAloneTakesTheChainWithoutTheTokenEndpoint) {
  // Two minutes is inside the five-minute margin while the Microsoft token has an hour left, so
  // the game token is the only reason to renew.
  auto session = signedIn(1h, 2min);
  const Profile before = session->Snapshot().Profile;
  ASSERT_TRUE(SessionRenewer(world.LauncherSettings()).Renew(Context::Background(), *session));
  EXPECT_TRUE(tokenRequests().empty());
  EXPECT_EQ(session->Snapshot().Profile.MSToken, before.MSToken);
  EXPECT_NE(session->Snapshot().Profile.AccessToken, before.AccessToken);
}

// A game token from a session file written before its end was recorded is
// renewed once, and the end is recorded in the file.
TEST_F(SessionRenewal, AGameTokenWithoutARecordedEndIsRenewedOnceAndTheEndKept) {
  // Both tokens have an hour left, so once the recorded end is removed, its absence is the only
  // thing that can cause a renewal.
  auto signedInNow = signedIn(1h, 1h);
  SessionData old = signedInNow->Snapshot();
  old.Profile.AccessTokenExpiry.reset();
  const std::string oldFile = EncodeSessionFile(old);
  // Makes sure the key is left out altogether when there is no end; otherwise the file would not
  // stand for an old one.
  ASSERT_EQ(oldFile.find("access_token_expiry"), std::string::npos);
  test::WriteFile(dir / "sess.json", oldFile);  // plain JSON, as older launchers read it too

  Session session(storage);
  ASSERT_TRUE(session.Load(Context::Background()));
  ASSERT_EQ(session.Snapshot().Profile.AccessTokenExpiry, std::nullopt);
  SessionRenewer renewer(world.LauncherSettings());
  ASSERT_TRUE(renewer.Renew(Context::Background(), session));

  const Profile after = session.Snapshot().Profile;
  EXPECT_NE(after.AccessToken, old.Profile.AccessToken);
  ASSERT_TRUE(after.AccessTokenExpiry);
  EXPECT_GT(*after.AccessTokenExpiry, fromNow(23h));
  EXPECT_EQ(after.MSToken, old.Profile.MSToken) << "the Microsoft token was still good";
  EXPECT_TRUE(tokenRequests().empty());
  Session reloaded(storage);
  ASSERT_TRUE(reloaded.Load(Context::Background()));
  EXPECT_EQ(reloaded.Snapshot().Profile.AccessTokenExpiry, after.AccessTokenExpiry);

  const auto asked = world.Requests().size();
  // Renews the session read back from the file, not the one in memory, so it is the saved end that
  // must prevent a second renewal.
  ASSERT_TRUE(renewer.Renew(Context::Background(), reloaded));
  EXPECT_EQ(world.Requests().size(), asked) << "renewed once";
}

// A refused refresh token takes its tokens out of the session and the file;
// a failing or unreachable service leaves everything as it was for a retry.
TEST_F(SessionRenewal, ARefusalRemovesTheDeadTokensAndAFailureKeepsEverything) {
  struct Case {
    const char* name;
    Behaviour::Refresh grant;  // how the token endpoint answers the refresh
    bool reachable;            // the identity platform answers at all
    bool refused;              // the outcome carries GrantRefused
  };
  // The unreachable case keeps the Issue behaviour, which would grant the refresh, so its failure
  // can come only from the address.
  for (const Case& c : {Case{"refused", Behaviour::Refresh::InvalidGrant, true, true},
                        Case{"server error", Behaviour::Refresh::ServerError, true, false},
                        Case{"unreachable", Behaviour::Refresh::Issue, false, false}}) {
    SCOPED_TRACE(c.name);
    // The refused case saves a file, and the later cases check that none exists.
    std::filesystem::remove(dir / "sess.json");
    Behaviour behaviour;
    behaviour.refresh = c.grant;
    world.SetBehaviour(behaviour);
    auto settings = world.LauncherSettings();
    // Changes only this local copy. signedIn fetches its own settings from the world, so the
    // sign-in still succeeds and just the renewal meets a port where no service is expected to
    // listen.
    if (!c.reachable) settings.IdentityBase = "http://127.0.0.1:1";
    test::LogCapture logs;
    // Only the Microsoft token has expired, so the renewal has to begin at the token endpoint,
    // whose answer is what the cases vary.
    auto session = signedIn(-1s, 1h);
    const SessionData before = session->Snapshot();
    auto renewed = SessionRenewer(settings).Renew(Context::Background(), *session);
    ASSERT_FALSE(renewed);
    EXPECT_EQ(renewed.error().Is<GrantRefused>(), c.refused) << renewed.error().Message();
    for (const auto& secret : world.Secrets()) {
      EXPECT_EQ(renewed.error().Message().find(secret), std::string::npos);
      EXPECT_FALSE(logs.Contains(secret));
    }
    if (!c.refused) {
      // Nothing may be lost on a failure that could pass: the session still equals its earlier
      // state, and no file was written.
      EXPECT_EQ(session->Snapshot(), before);
      EXPECT_FALSE(std::filesystem::exists(dir / "sess.json"));
      continue;
    }
    SessionData kept = before;
    // The player's ID and name stay, while the tokens and the recorded end are emptied. The
    // session in memory and the saved file must both match this.
    kept.Profile = Profile{before.Profile.ID, before.Profile.Name, {}, {}, {}};
    EXPECT_EQ(session->Snapshot(), kept);
    Session reloaded(storage);
    ASSERT_TRUE(reloaded.Load(Context::Background()));
    EXPECT_EQ(reloaded.Snapshot(), kept);
    const std::string stored = test::ReadFile(dir / "sess.json");
    // The stored bytes are protected, so searching them for a token would find nothing in any
    // case. They are opened first with the protector that wrote them.
    auto plain = storage->protection->Unprotect(stored);
    ASSERT_TRUE(plain) << plain.error().Message();
    for (const auto& token : {before.Profile.AccessToken, before.Profile.MSToken->AccessToken,
                              before.Profile.MSToken->RefreshToken})
      EXPECT_EQ(plain->find(token), std::string::npos) << "a dead token stayed in the file";
  }
}

TEST_F(SessionRenewal, ConcurrentRenewalsAskForOneRefresh) {
  auto session = signedIn(-1s, 1h);
  SessionRenewer renewer(world.LauncherSettings());
  // Sized up front with one slot per thread, so no two threads write to the same result and the
  // references they hold stay valid.
  std::vector<Result<>> outcomes(4);
  {
    // Leaving this block joins every thread, so the outcomes are read only after all four renewals
    // have finished.
    std::vector<std::jthread> callers;
    for (auto& outcome : outcomes)
      callers.emplace_back([&] { outcome = renewer.Renew(Context::Background(), *session); });
  }
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome) << outcome.error().Message();
  // All four callers start with an expired token. The ones that come later have to notice that the
  // refresh is already done; if each acted alone there would be four requests.
  EXPECT_EQ(tokenRequests().size(), 1u);
}

}  // namespace
}  // namespace orvane::auth
