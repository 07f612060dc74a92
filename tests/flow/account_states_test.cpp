// The account in the flow: a stored sign-in renewed at start and before
// Play, its refusal or unreachable services, and signing out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "auth/oauth_client.hpp"
#include "flow/state.hpp"
#include "flow_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::flow {
namespace {

using namespace std::chrono_literals;
using testing::FlowWorld;
using testing::kEnv;

// Drives Apply directly, with no engine thread, against a FlowWorld whose renewSession answers
// with a scripted Outcome. Each test builds a session, applies signals one by one and reads the
// page JSON of the resulting state, while the renewals counter shows whether the service was
// asked. Work started by RunGame can end after apply returns, so those tests poll a counter or
// receive the posted signal and apply it by hand.
enum class Outcome { Renewed, Refused, Unreachable };

// Both failures are plain errors with a text, but only the refusal carries auth::GrantRefused. The
// tests expect different endings for them: a refusal leads to LoggedOut, an unreachable service
// does not.
Result<> outcome(Outcome o) {
  switch (o) {
    case Outcome::Renewed:
      return {};
    case Outcome::Refused:
      return Fail(
          Error("cannot fetch token: status 400: invalid_grant").With(auth::GrantRefused{}));
    case Outcome::Unreachable:
      break;
  }
  return Fail("cannot fetch token: connection refused");
}

// The signal channel has room for 16 entries, so a background task can post its result before the
// test gets round to receiving it.
class AccountStates : public ::testing::Test {
 protected:
  // Use this only for signals that must yield a state. An empty result is recorded as a failure,
  // and the old state is returned so that the test can go on without dereferencing nothing.
  State apply(const State& s, Signal signal) {
    auto next = Apply(s, Context::Background(), signal, signals, world.services);
    EXPECT_TRUE(next);
    return next ? *next : s;
  }
  // Renewals answer with `next`, counted.
  void renewWith(Outcome next) {
    // The outcome is captured by value because the parameter is gone by the time a renewal runs.
    // The counter is not reset here; tests that compare it set it to 0 themselves.
    world.services.renewSession = [this, next](const Context&, auth::Session&) {
      ++renewals;
      return outcome(next);
    };
  }

  FlowWorld world;
  SignalChannel signals{16};
  std::atomic<int> renewals{0};
};

TEST_F(AccountStates, AnExpiredStoredSignInIsRenewedWhenThePageIsReadyOrSaysWhyNot) {
  struct Case {
    const char* name;
    Outcome renewal;
    const char* component;
    nlohmann::json popup;
  };
  // At start, and on the sign-in options when the page reloads after a
  // sign-in that took longer than the Microsoft token lasts.
  const State starts[] = {StateBootstrap{}, SignInAgain(StateBootstrap{}, std::nullopt)};
  // Two starting states and three outcomes make six runs, and both starts must end in the same
  // component for a given outcome.
  for (const State& start : starts) {
    for (const Case& c :
         {Case{"renewed", Outcome::Renewed, "LoggedIn", nullptr},
          Case{"refused", Outcome::Refused, "LoggedOut", kPopupSignInExpired},
          Case{"unreachable", Outcome::Unreachable, "Bootstrap", kPopupSignInUnreachable}}) {
      SCOPED_TRACE(StateName(start) + " " + c.name);
      renewWith(c.renewal);
      // The counter is shared by all six runs, so without this the second run would see 2 instead
      // of 1.
      renewals = 0;
      // The expiry lies five seconds in the past, so the session cannot be used without a renewal.
      auto session = world.session("abc", -5s);
      const auto json = ToPageJSON(apply(start, Ready{kEnv, session, false}));
      EXPECT_EQ(renewals, 1);
      EXPECT_EQ(json["component"], c.component);
      // The renewed case has no popup to compare; its nullptr only fills the field.
      if (c.renewal != Outcome::Renewed) EXPECT_EQ(json["popup"], c.popup);
      EXPECT_EQ(session->ID(), "abc") << "the account is kept for a retry or a new sign-in";
    }
  }

  // Without a refresh token nothing is tried: the welcome screen, as before.
  auto bare = world.session("abc", -5s);
  // The token is still expired, but now there is nothing to renew it with, so the session is left
  // out of the page and the service is not called.
  bare->Update([](auth::SessionData& d) { d.Profile.MSToken->RefreshToken.clear(); });
  renewals = 0;
  EXPECT_EQ(ToPageJSON(apply(StateBootstrap{}, Ready{kEnv, bare, false}))["session"], nullptr);
  EXPECT_EQ(renewals, 0);
}

TEST_F(AccountStates, RetryAfterUnreachableServicesShowsTheErrorThenGoesOn) {
  renewWith(Outcome::Unreachable);
  State s = apply(StateBootstrap{}, Ready{kEnv, world.session("abc", -5s), false});
  auto json = ToPageJSON(s);
  EXPECT_EQ(json["session"]["last_error"], "cannot fetch token: connection refused");

  renewWith(Outcome::Renewed);
  // The retry brings a new session object with the same expired token. What must not survive from
  // the earlier state is its popup.
  s = apply(s, Ready{kEnv, world.session("abc", -5s), false});
  json = ToPageJSON(s);
  EXPECT_EQ(json["component"], "LoggedIn");
  EXPECT_EQ(json["state"]["popup"], nullptr);
}

TEST_F(AccountStates, PlayRenewsFirstAndARefusalLeadsToTheSignInOptions) {
  game::ModpackInfo pack;
  pack.Id = "a";
  // This session records no expiry, yet Play still asks renewSession first, as the two failing
  // outcomes below show.
  State s = LoggedInFrom(StateBootstrap{"Bootstrap", world.session("abc"), kEnv, {}});
  s = apply(s, OpenServerSelectorReady{{pack}});
  s = apply(s, SelectServer{"a"});
  std::atomic<int> played{0};
  world.services.gameTask = [&](const Context&, SignalChannel&, game::Server,
                                std::shared_ptr<auth::Session>) { ++played; };

  renewWith(Outcome::Renewed);
  // The returned state is dropped on purpose: s stays as it was before the game, so each of the
  // three RunGame signals starts from the same point.
  apply(s, RunGame{});
  // The game task may run on another thread, so this waits up to 500 times 10 ms, about five
  // seconds, and stops as soon as it has run.
  for (int i = 0; i < 500 && played == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(played, 1);

  renewWith(Outcome::Unreachable);
  apply(s, RunGame{});
  // The time limit makes a missing signal fail the assertion below instead of hanging the test.
  auto posted = signals.Recv(Context::Background().WithTimeout(10s).StopToken());
  ASSERT_TRUE(posted);
  ASSERT_TRUE(std::holds_alternative<Error>(*posted));
  const auto failed = ToPageJSON(apply(s, *posted));
  EXPECT_EQ(failed["server"]["current"]["state"], game::ServerState::Failed);

  renewWith(Outcome::Refused);
  apply(s, RunGame{});
  posted = signals.Recv(Context::Background().WithTimeout(10s).StopToken());
  ASSERT_TRUE(posted);
  // A refusal arrives as its own signal type, not as an Error, and so moves the page to signing in
  // rather than marking the modpack as failed.
  ASSERT_TRUE(std::holds_alternative<SignInExpired>(*posted));
  const auto out = ToPageJSON(apply(s, *posted));
  EXPECT_EQ(out["component"], "LoggedOut");
  EXPECT_EQ(out["popup"], kPopupSignInExpired);
  EXPECT_EQ(played, 1) << "no game without a renewed sign-in";
}

TEST_F(AccountStates, SignOutLeavesNothingOfTheAccountInTheFileAndSignsInAfresh) {
  auto session = world.session("abc", 1h);
  ASSERT_TRUE(session->Save());
  // The signed-in contents are kept in memory before SignOut rewrites the file, so that they can
  // be tried against the key in use afterwards.
  const std::string signedInFile = test::ReadFile(world.storage->file);
  State s = LoggedInFrom(StateBootstrap{"Bootstrap", session, kEnv, {}});
  s = apply(s, SignOut{});
  const auto json = ToPageJSON(s);
  EXPECT_EQ(json["component"], "LoggedOut");
  EXPECT_EQ(json["popup"], nullptr);
  EXPECT_EQ(json["session"]["profile"], nlohmann::json::object());

  const std::string stored = test::ReadFile(world.storage->file);
  for (const char* value :
       {"abc", "Steve", "game-token-secret", "ms-access-secret", "ms-refresh-secret"})
    EXPECT_EQ(stored.find(value), std::string::npos) << value;
  // The file is stored protected, so searching its raw bytes proves little by itself. The opened
  // text is compared whole, which leaves no room for a remainder of the account.
  auto plain = world.storage->protection->Unprotect(stored);
  ASSERT_TRUE(plain) << plain.error().Message();
  EXPECT_EQ(*plain, "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
  EXPECT_FALSE(world.storage->protection->Unprotect(signedInFile))
      << "a copy of the signed-in file is unreadable under the new key";

  std::shared_ptr<auth::Session> signingIn;
  // The hook keeps the session that Login hands over, to show that the new sign-in does not start
  // from the old account's ID.
  world.services.startMicrosoftLogin = [&](const Context&, std::shared_ptr<auth::Session> sess) {
    signingIn = sess;
    return Result<std::string>("https://login.example/authorize");
  };
  const auto login = ToPageJSON(apply(s, Login{}));
  EXPECT_EQ(login["login_redirect"], "https://login.example/authorize");
  ASSERT_TRUE(signingIn);
  EXPECT_TRUE(signingIn->ID().empty());
}

}  // namespace
}  // namespace orvane::flow
