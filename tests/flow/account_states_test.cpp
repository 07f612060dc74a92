// The account in the flow: a stored sign-in renewed at start and before
// Play, its refusal or unreachable services (signed in offline while the game
// token lasts, renewed in the background), and signing out.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "auth/oauth_client.hpp"
#include "flow/state.hpp"
#include "flow_fixture.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvane::flow {
namespace {

using namespace std::chrono_literals;
using testing::FlowWorld;
using testing::kEnv;

// Steps the flow's state machine by hand, without an engine: apply() gives Apply a state and a
// signal and returns the next state, and ToPageJSON shows what the page would get. Renewal is a
// stub whose Outcome decides the path. Renewed leads to LoggedIn, Refused to the sign-in options,
// and Unreachable to an offline sign-in or an error, depending on whether the game token still
// lasts. Work started in the background answers through signals, so a test takes that answer with
// posted() and applies it itself to see its effect.
enum class Outcome { Renewed, Refused, Unreachable };

// Only Refused carries the auth::GrantRefused cause, which marks the sign-in itself as turned
// down; Unreachable is a plain error with text alone.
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

class AccountStates : public ::testing::Test {
 protected:
  // Ends the renewals left retrying in the background.
  ~AccountStates() override { ctx.Cancel(); }

  // Returns the old state when Apply fails, so the test goes on to its own checks after the
  // failure is recorded. The state passed in is not changed, which lets a test apply several
  // signals to the same one.
  State apply(const State& s, Signal signal) {
    auto next = Apply(s, ctx, signal, signals, world.services);
    EXPECT_TRUE(next);
    return next ? *next : s;
  }
  // Renewals answer with `next`, counted.
  void renewWith(Outcome next) {
    world.services.renewSession = [this, next](const Context&, auth::Session&) {
      ++renewals;
      return outcome(next);
    };
  }
  // Takes the next signal that background work has posted. The 10 second limit turns a missing one
  // into a test failure, and an Error is returned in its place.
  Signal posted() {
    auto signal = signals.Recv(Context::Background().WithTimeout(10s).StopToken());
    EXPECT_TRUE(signal);
    return signal ? *signal : Signal(Error("nothing posted"));
  }
  // A stored sign-in whose Microsoft token ran out, with a game token that
  // lasts `gameLeft` more.
  std::shared_ptr<auth::Session> stored(std::chrono::seconds gameLeft) {
    auto session = world.session("abc", -5s);
    session->Update([&](auth::SessionData& d) {
      d.Profile.AccessTokenExpiry =
          std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
          gameLeft;
    });
    return session;
  }

  Context ctx = Context::Background().WithCancel();
  FlowWorld world;
  // Sixteen slots let background work post without a reader waiting, since no engine drains the
  // channel here.
  SignalChannel signals{16};
  std::atomic<int> renewals{0};
};

TEST_F(AccountStates, AnExpiredStoredSignInIsRenewedWhenThePageIsReadyOrSaysWhyNot) {
  struct Case {
    const char* name;
    Outcome renewal;
    std::chrono::seconds gameLeft;  // how long the game token still lasts
    const char* component;
    nlohmann::json popup;
    bool offline;  // signed in with the saved sign-in
  };
  // At start, and on the sign-in options when the page reloads after a
  // sign-in that took longer than the Microsoft token lasts.
  const State starts[] = {StateBootstrap{}, SignInAgain(StateBootstrap{}, std::nullopt)};
  for (const State& start : starts) {
    for (const Case& c : {
             Case{"renewed", Outcome::Renewed, 1h, "LoggedIn", nullptr, false},
             Case{"refused", Outcome::Refused, 1h, "LoggedOut", "signin_expired", false},
             Case{"unreachable", Outcome::Unreachable, 1h, "LoggedIn", nullptr, true},
             Case{"unreachable, game token run out", Outcome::Unreachable, -1min, "Bootstrap",
                  "signin_unreachable", false},
         }) {
      SCOPED_TRACE(StateName(start) + " " + c.name);
      renewWith(c.renewal);
      renewals = 0;
      auto session = stored(c.gameLeft);
      const auto json = ToPageJSON(apply(start, Ready{kEnv, session, false}));
      // The first try is made inside Apply, so it is already counted on return; in the offline
      // case further tries come only after a pause.
      EXPECT_EQ(renewals, 1);
      EXPECT_EQ(json["component"], c.component);
      EXPECT_EQ(json.contains("signin_offline"), c.offline) << json.dump();
      // Signed-in states keep their popup under the state key, so the top-level one is compared
      // only for the two cases that do not end in LoggedIn.
      if (c.renewal != Outcome::Renewed && !c.offline) EXPECT_EQ(json["popup"], c.popup);
      EXPECT_EQ(session->ID(), "abc") << "the account is kept for a retry or a new sign-in";
    }
  }

  // Without a refresh token nothing is tried: the welcome screen, as before.
  auto bare = world.session("abc", -5s);
  bare->Update([](auth::SessionData& d) { d.Profile.MSToken->RefreshToken.clear(); });
  renewals = 0;
  EXPECT_EQ(ToPageJSON(apply(StateBootstrap{}, Ready{kEnv, bare, false}))["session"], nullptr);
  EXPECT_EQ(renewals, 0);
}

TEST_F(AccountStates, RetryAfterUnreachableServicesShowsTheErrorThenGoesOn) {
  renewWith(Outcome::Unreachable);
  State s = apply(StateBootstrap{}, Ready{kEnv, stored(-1min), false});
  auto json = ToPageJSON(s);
  EXPECT_EQ(json["session"]["last_error"], "cannot fetch token: connection refused");
  EXPECT_EQ(json["problem"],
            (nlohmann::json{{"code", "sign_in_unreachable"},
                            {"chain", {"cannot fetch token: connection refused"}}}));

  renewWith(Outcome::Renewed);
  s = apply(s, Ready{kEnv, stored(-1min), false});
  json = ToPageJSON(s);
  EXPECT_EQ(json["component"], "LoggedIn");
  EXPECT_EQ(json["state"]["popup"], nullptr);
  EXPECT_FALSE(json["state"].contains("problem"));
  EXPECT_FALSE(json.contains("signin_offline"));
}

// Signed in offline, the renewal is tried again in the background at growing
// pauses until the services answer (online again) or refuse the sign-in.
TEST_F(AccountStates, SignedInOfflineRenewsInTheBackgroundUntilAnswered) {
  world.services.renewalRetry = {20ms, 80ms};
  for (const Outcome last : {Outcome::Renewed, Outcome::Refused}) {
    SCOPED_TRACE(last == Outcome::Renewed ? "renewed" : "refused");
    std::vector<std::chrono::steady_clock::time_point> tries;
    std::mutex mu;
    // Called in the background as well as inside apply(), hence the lock. It refers to this pass's
    // tries and mu, so the pass has to wait for the final answer before it ends.
    world.services.renewSession = [&, last](const Context&, auth::Session&) {
      std::lock_guard lock(mu);
      tries.push_back(std::chrono::steady_clock::now());
      // The current try is already in the list, so tries one to four are unreachable and the fifth
      // gets the outcome in last.
      return outcome(tries.size() < 5 ? Outcome::Unreachable : last);
    };
    State s = apply(StateBootstrap{}, Ready{kEnv, stored(1h), false});
    ASSERT_TRUE(ToPageJSON(s).contains("signin_offline"));

    const Signal answer = posted();
    std::lock_guard lock(mu);
    ASSERT_EQ(tries.size(), 5u);
    for (std::size_t i = 1; i < tries.size(); ++i) {
      // Doubles from 20ms up to the 80ms limit: the pauses before tries two to five are at least
      // 20, 40, 80 and 80ms, the last cut down from 160. Only the lower bound is checked, since a
      // busy machine can stretch a pause.
      const auto pause = std::min(20ms * (1 << (i - 1)), 80ms);
      EXPECT_GE(tries[i] - tries[i - 1], pause) << "try " << i;
    }
    const auto json = ToPageJSON(apply(s, answer));
    if (last == Outcome::Renewed) {
      EXPECT_TRUE(std::holds_alternative<SignInRenewed>(answer));
      EXPECT_EQ(json["component"], "LoggedIn");
      EXPECT_FALSE(json.contains("signin_offline"));
    } else {
      EXPECT_TRUE(std::holds_alternative<SignInExpired>(answer));
      EXPECT_EQ(json["component"], "LoggedOut");
      EXPECT_EQ(json["popup"], "signin_expired");
    }
  }
}

TEST_F(AccountStates, PlayRenewsFirstAndARefusalLeadsToTheSignInOptions) {
  game::ModpackInfo pack;
  pack.Id = "a";
  // Brings a signed-in state to the point where Play can be pressed: the selector opens with one
  // pack, then that pack is selected by its id.
  const auto selected = [&](std::shared_ptr<auth::Session> session, bool signInOffline) {
    StateLoggedIn in = LoggedInFrom(StateBootstrap{"Bootstrap", std::move(session), kEnv, {}});
    in.SignInOffline = signInOffline;
    State s = apply(in, OpenServerSelectorReady{{pack}});
    return apply(s, SelectServer{"a"});
  };
  std::atomic<int> played{0};
  world.services.gameTask = [&](const Context&, SignalChannel&, game::Server,
                                std::shared_ptr<auth::Session>) { ++played; };
  // Waits up to 5 seconds for the game task, then reads and clears the count in one step. A second
  // start seen by then fails the check, and the next check begins from zero.
  const auto playedOnce = [&] {
    orvane::test::Eventually([&] { return played != 0; }, 5s);
    return played.exchange(0) == 1;
  };

  renewWith(Outcome::Renewed);
  apply(selected(world.session("abc"), false), RunGame{});
  EXPECT_TRUE(playedOnce());

  // Signed in offline: a renewal that works says the services answer again.
  State offline = selected(stored(1h), true);
  // The stub leaves the session as it was, so its Microsoft token is still out of date and each
  // Play from this state asks for a renewal again.
  apply(offline, RunGame{});
  const Signal online = posted();
  EXPECT_TRUE(std::holds_alternative<SignInRenewed>(online));
  EXPECT_FALSE(ToPageJSON(apply(offline, online)).contains("signin_offline"));
  EXPECT_TRUE(playedOnce());

  // Unreachable: a game token still valid plays; one run out says so.
  renewWith(Outcome::Unreachable);
  apply(offline, RunGame{});
  EXPECT_TRUE(playedOnce());
  State s = selected(stored(-1min), true);
  apply(s, RunGame{});
  Signal failure = posted();
  ASSERT_TRUE(std::holds_alternative<Error>(failure));
  const auto failed = ToPageJSON(apply(s, failure));
  EXPECT_EQ(failed["server"]["current"]["state"], "error");
  EXPECT_EQ(failed["server"]["current"]["error_problem"]["code"], ErrorCode::SignInOffline);
  EXPECT_EQ(failed["server"]["current"]["error_problem"]["chain"].back(),
            "cannot fetch token: connection refused");

  renewWith(Outcome::Refused);
  apply(s, RunGame{});
  const Signal refused = posted();
  ASSERT_TRUE(std::holds_alternative<SignInExpired>(refused));
  const auto out = ToPageJSON(apply(s, refused));
  EXPECT_EQ(out["component"], "LoggedOut");
  EXPECT_EQ(out["popup"], "signin_expired");
  // playedOnce() last cleared the count before the Play with the run-out game token, so zero
  // covers both that one and the refused one.
  EXPECT_EQ(played, 0) << "no game without a renewed sign-in";
}

TEST_F(AccountStates, SignOutLeavesNothingOfTheAccountInTheFileAndSignsInAfresh) {
  auto session = world.session("abc", 1h);
  ASSERT_TRUE(session->Save());
  // Kept from before the sign-out, to be tried later against the key that replaces the old one.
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
  // Protection alone would hide the values from the search above, so the file is opened and its
  // whole content compared.
  auto plain = world.storage->protection->Unprotect(stored);
  ASSERT_TRUE(plain) << plain.error().Message();
  EXPECT_EQ(*plain, "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
  EXPECT_FALSE(world.storage->protection->Unprotect(signedInFile))
      << "a copy of the signed-in file is unreadable under the new key";

  // Catches the session that Login hands over; its empty ID shows that a new sign-in does not
  // build on the old account.
  std::shared_ptr<auth::Session> signingIn;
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
