// Sign-in attempts for a session: the result handler, the watcher, the
// reported ends and the failure rows, against the demo world's identity services.
#include "auth/microsoft_login.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "auth_fixture.hpp"
#include "identity/identity_services.hpp"
#include "platform/traits.hpp"
#include "support/log_capture.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::auth {
namespace {

using devworld::identity::Behaviour;
using devworld::identity::IdentityConfig;
using devworld::identity::IdentityServices;
using namespace testing;
using namespace std::chrono_literals;

// Port 0 lets the system pick a free port for each service, so test runs side by side do not
// collide.
IdentityConfig loopbackConfig() {
  IdentityConfig c;
  c.IdentityPort = c.UserAuthPort = c.XstsPort = c.GameServicesPort = 0;
  return c;
}

int portOf(const std::string& authURL) {
  const std::string redirect = QueryOf(authURL)["redirect_uri"];
  return std::stoi(redirect.substr(std::string("http://localhost:").size()));
}

// Runs sign-ins against identity services on loopback, with the session file in a temporary
// folder. A test calls start(), begins an attempt for a session, plays the browser with Consent
// and Fetch, then waits for the outcome. Outcomes arrive through a callback and gather in `ends`,
// guarded by `mu`.
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.Start());
    // The file starts as plain JSON with an empty profile, so a later check can tell that a save
    // has replaced it with protected content.
    test::WriteFile(dir / "sess.json",
                    "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
    std::filesystem::permissions(dir / "sess.json", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  }
  // Must happen here and not in the destructor: `mu` and `ends` are declared after `logins` and
  // would be destroyed first, while the callback still uses them.
  void TearDown() override {
    logins.reset();  // ends the attempts still waiting
  }

  // Left to each test instead of SetUp, because the lifetime is fixed when the logins are made and
  // the expiry test needs a short one.
  void start(std::chrono::seconds lifetime = 300s) {
    Settings settings = world.LauncherSettings();
    settings.AttemptLifetime = lifetime;
    logins = std::make_unique<MicrosoftLogins>(settings, [this](SignInOutcome o, std::stop_token) {
      std::lock_guard lock(mu);
      ends.push_back(std::move(o));
    });
  }
  // Sessions made here share one protection object, so a second session can read what the first
  // one saved.
  std::shared_ptr<auth::Session> session(const std::filesystem::path& file) {
    return std::make_shared<auth::Session>(
        std::make_shared<auth::SessionStorage>(auth::SessionStorage{file, protection}));
  }
  std::vector<SignInOutcome> reported() {
    std::lock_guard lock(mu);
    return ends;
  }
  // Waits for the report of the attempt at `address`.
  std::optional<SignInOutcome> reportOf(const std::string& address) {
    // Stays empty if no report comes within the 30 seconds Eventually allows, so callers assert on
    // it before using it.
    std::optional<SignInOutcome> found;
    Eventually([&] {
      for (const auto& o : reported())
        if (o.Address == address) found = o;
      return found.has_value();
    });
    return found;
  }
  // Waits for the listener to go away, for ends that happen on another thread and have no report
  // to wait for first.
  bool closed(int port) {
    return Eventually([&] { return !AcceptsConnections("127.0.0.1", port); });
  }

  test::LogCapture logs;
  test::TempDir dir;
  // The keys live in memory, so the tests leave the user's own key store alone.
  std::shared_ptr<platform::DataProtection> protection =
      std::make_shared<platform::DataProtection>(std::make_shared<test::MemoryKeyStore>());
  IdentityServices world{loopbackConfig()};
  Context ctx = Context::Background().WithCancel();
  std::unique_ptr<MicrosoftLogins> logins;
  std::mutex mu;
  std::vector<SignInOutcome> ends;
};

TEST_F(SignIn, SuccessSavesTheProfileProtectedAndReportsOnceTheServerIsDown) {
  start();
  auto s = session(dir / "sess.json");
  // An old error is planted so that the check for an empty LastError proves the success cleared
  // it.
  s->Update([](auth::SessionData& d) { d.LastError = "an earlier start failed"; });
  auto address = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(address) << address.error().Message();

  Page redirect = Consent(*address);
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  EXPECT_EQ(Fetch(redirect.location).status, 200);
  const auto end = reportOf(*address);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->End, SignInEnd::SignedIn);
  EXPECT_FALSE(end->Cause);
  // Checked at once, without closed(): waiting here would hide a report sent before the server
  // went down.
  EXPECT_FALSE(AcceptsConnections("127.0.0.1", portOf(*address)))
      << "the server is down before the report";

  const auto data = s->Snapshot();
  EXPECT_FALSE(data.LastError);
  EXPECT_EQ(data.Profile.ID, world.Config().PlayerID);
  EXPECT_EQ(data.Profile.Name, world.Config().PlayerName);
  EXPECT_FALSE(data.Profile.AccessToken.empty());
  ASSERT_TRUE(data.Profile.MSToken);
  EXPECT_TRUE(auth::TokenUsable(data.Profile.MSToken));
  EXPECT_FALSE(data.Profile.MSToken->RefreshToken.empty());

  const std::string raw = test::ReadFile(dir / "sess.json");
  EXPECT_NE(raw.front(), '{') << "protected at rest";
  EXPECT_EQ(raw.find(world.Config().PlayerName), std::string::npos);
  // Windows keeps no mode bits: there the file is the user's by its folder
  // (which Wine does not enforce) and DPAPI's by its content.
  if (platform::PlatformTraits::Current().permissionBitsShowReaders)
    EXPECT_EQ(
        std::filesystem::status(dir / "sess.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A fresh session has nothing in memory, so an equal profile proves the file can be decrypted
  // and is complete.
  auto reread = session(dir / "sess.json");
  ASSERT_TRUE(reread->Load(Context::Background()));
  EXPECT_EQ(reread->Snapshot().Profile, data.Profile);

  EXPECT_FALSE(logs.Contains("auth server error"));
}

TEST_F(SignIn, EachFailureIsLoggedReportedAndEndsTheAttemptWithTheFileUnchanged) {
  struct Row {
    const char* name;
    Behaviour behaviour;
    int status;
    std::string logged;
    SignInEnd end = SignInEnd::Failed;
  };
  // Starts from the default behaviour and changes one thing, so each row has a single cause of
  // failure.
  auto with = [](auto change) {
    Behaviour b;
    change(b);
    return b;
  };
  // The status is what the browser sees. A wrong state, a refused consent or a failed code
  // exchange answers 403; once the exchange has worked the page is 200, even if the game profile
  // then fails. Only the refused consent ends as Denied.
  const std::vector<Row> rows = {
      {"wrong state", with([](Behaviour& b) { b.consent = Behaviour::Consent::WrongState; }), 403,
       "auth server error: state doesn't match"},
      {"consent refused", with([](Behaviour& b) { b.consent = Behaviour::Consent::Deny; }), 403,
       "auth server error: unable to exchange code: no authorization code in the redirect "
       "(access_denied)",
       SignInEnd::Denied},
      {"code exchange fails", with([](Behaviour& b) { b.token = Behaviour::Token::InvalidGrant; }),
       403,
       "auth server error: unable to exchange code: cannot fetch token: status 400: "
       "invalid_grant: the grant was revoked"},
      {"token chain fails", with([](Behaviour& b) { b.xsts = Behaviour::Xsts::ChildAccount; }), 200,
       "auth server error: unable to get the game profile: unable to get Xbox permission for the "
       "game: a child's account that is not in a Microsoft family"},
      {"no game profile", with([](Behaviour& b) { b.profile = Behaviour::Profile::NoProfile; }),
       200, "auth server error: unable to get the game profile: this account owns no game profile"},
  };
  start();
  const std::string before = test::ReadFile(dir / "sess.json");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Replaces the whole behaviour, so the fault of the previous row does not linger.
    world.SetBehaviour(row.behaviour);
    auto s = session(dir / "sess.json");
    auto address = logins->startMicrosoftLogin(ctx, s);
    ASSERT_TRUE(address);
    Page redirect = Consent(*address);
    ASSERT_EQ(redirect.status, 302);
    EXPECT_EQ(Fetch(redirect.location).status, row.status);
    const auto end = reportOf(*address);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->End, row.end);
    ASSERT_TRUE(end->Cause);
    EXPECT_EQ("auth server error: " + end->Cause->Message(), row.logged);
    // The log collects lines over all rows, but the expected texts differ, so a match belongs to
    // this row.
    EXPECT_TRUE(logs.Contains(row.logged)) << logs.All();
    EXPECT_FALSE(AcceptsConnections("127.0.0.1", portOf(*address)))
        << "a failed attempt is shut down";
    EXPECT_EQ(test::ReadFile(dir / "sess.json"), before);
    EXPECT_TRUE(s->Snapshot().Profile.ID.empty());
  }
}

TEST_F(SignIn, AFailedSaveIsReportedAsAFailure) {
  start();
  // A directory stands where the session file should be, so the sign-in itself succeeds and only
  // the save fails. The browser still gets 200.
  std::filesystem::create_directory(dir / "taken");
  auto s = session(dir / "taken");
  auto address = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(address);
  Page redirect = Consent(*address);
  EXPECT_EQ(Fetch(redirect.location).status, 200);
  const auto end = reportOf(*address);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->End, SignInEnd::Failed);
  EXPECT_TRUE(logs.Contains("auth server error: unable to save session: session is dir"))
      << logs.All();
  EXPECT_TRUE(closed(portOf(*address)));
}

TEST_F(SignIn, TwoAttemptsSideBySideAcceptOnlyTheirOwnState) {
  start();
  auto s = session(dir / "sess.json");
  auto first = logins->startMicrosoftLogin(ctx, s);
  auto second = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(first && second);
  const int firstPort = portOf(*first), secondPort = portOf(*second);
  EXPECT_NE(firstPort, secondPort);
  EXPECT_NE(QueryOf(*first)["state"], QueryOf(*second)["state"]);

  Page redirect = Consent(*first);
  ASSERT_EQ(redirect.status, 302);
  const std::string query = redirect.location.substr(redirect.location.find('?'));
  // The first attempt's code and state, sent to the second attempt's server.
  EXPECT_EQ(Fetch("http://localhost:" + std::to_string(secondPort) + "/" + query).status, 403);
  // A foreign state ends the attempt that received it; the second server does not go on waiting
  // for its own redirect.
  EXPECT_TRUE(closed(secondPort));
  EXPECT_TRUE(s->Snapshot().Profile.ID.empty());

  // The refused request did not use up the code, so the first attempt can still finish with it.
  // The profile is read right after the answer, without waiting, so it must be in the session by
  // then.
  EXPECT_EQ(Fetch(redirect.location).status, 200);
  EXPECT_EQ(s->Snapshot().Profile.ID, world.Config().PlayerID);
  const auto firstEnd = reportOf(*first), secondEnd = reportOf(*second);
  ASSERT_TRUE(firstEnd && secondEnd);
  EXPECT_EQ(firstEnd->End, SignInEnd::SignedIn);
  EXPECT_EQ(secondEnd->End, SignInEnd::Failed);
}

TEST_F(SignIn, AResultAfterTheWatcherEndedIsDroppedWithoutBlocking) {
  // Two redirects of one attempt run their token chains at once; the watcher
  // takes the first failure and ends, the second failure finds nobody waiting.
  start();
  Behaviour b;
  b.profile = Behaviour::Profile::NoProfile;
  world.SetBehaviour(b);
  // Holds both profile requests at the service, so that neither chain can finish before the other
  // has got that far.
  world.HoldProfile();
  auto s = session(dir / "sess.json");
  auto address = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(address);
  // Consenting twice at one address gives two redirects for the same attempt, both carrying a
  // state it accepts.
  Page one = Consent(*address), two = Consent(*address);
  ASSERT_EQ(one.status, 302);
  ASSERT_EQ(two.status, 302);
  Page answerOne, answerTwo;
  std::thread a([&] { answerOne = Fetch(one.location); });
  std::thread c([&] { answerTwo = Fetch(two.location); });
  // Not an ASSERT: returning here would skip the release and the joins, and destroying a joinable
  // thread ends the process.
  EXPECT_TRUE(world.WaitProfileHeld(2, 60s));
  world.ReleaseProfile();
  a.join();
  c.join();
  EXPECT_EQ(answerOne.status, 200);
  EXPECT_EQ(answerTwo.status, 200);
  EXPECT_TRUE(closed(portOf(*address)));
  EXPECT_TRUE(reportOf(*address));
  // The first failure's report has arrived by now. The count of one, here and in the log below,
  // shows that the second result was dropped.
  EXPECT_EQ(reported().size(), 1u);
  const auto lines = logs.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("auth server error") != std::string::npos;
                          }),
            1);
}

TEST_F(SignIn, AnUnansweredAttemptExpiresAtItsLifetimeAndIsReported) {
  start(1s);
  auto s = session(dir / "sess.json");
  auto address = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(address);
  // Nobody opens the address, so the one-second lifetime is the only thing that can end this
  // attempt.
  const auto end = reportOf(*address);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->End, SignInEnd::Expired);
  EXPECT_FALSE(AcceptsConnections("127.0.0.1", portOf(*address)));
  EXPECT_FALSE(logs.Contains("auth server error"));
}

TEST_F(SignIn, AnAttemptEndedFromOutsideShutsDownAndReportsNothing) {
  start();
  auto s = session(dir / "sess.json");
  // A child of the fixture's context: cancelling it reaches the one attempt started with it and
  // leaves the two started with `ctx` running.
  auto ended = ctx.WithCancel();
  auto byContext = logins->startMicrosoftLogin(ended, s);
  auto cancelledOne = logins->startMicrosoftLogin(ctx, s);
  auto cancelledTwo = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(byContext && cancelledOne && cancelledTwo);
  ended.Cancel();
  EXPECT_TRUE(closed(portOf(*byContext)));
  EXPECT_TRUE(AcceptsConnections("127.0.0.1", portOf(*cancelledOne)))
      << "the context ends its own attempt";
  // Unlike the context, this ends all attempts still open, whichever context they were started
  // with.
  logins->Cancel();
  EXPECT_TRUE(closed(portOf(*cancelledOne)));
  EXPECT_TRUE(closed(portOf(*cancelledTwo)));

  // A new attempt after a cancel runs as usual.
  auto after = logins->startMicrosoftLogin(ctx, s);
  ASSERT_TRUE(after);
  EXPECT_EQ(Fetch(Consent(*after).location).status, 200);
  EXPECT_TRUE(reportOf(*after));
  // Read only after the last attempt has reported, which gives a stray report from the three ended
  // ones time to show up.
  const auto all = reported();
  ASSERT_EQ(all.size(), 1u) << "only the answered attempt reports";
  EXPECT_EQ(all[0].Address, *after);
  EXPECT_FALSE(logs.Contains("auth server error"));
}

}  // namespace
}  // namespace orvane::auth
