/*
 * Applies single signals to bootstrap, logged-out and logged-in states without an engine thread,
 * then checks the returned state and its page JSON. Ready decides where a player enters: the
 * session's first-run flag, profile id and token expiry lead to the welcome page, the login page
 * or the logged-in state. Login, CancelLogin and LoginEnded then act on the sign-in in progress,
 * which is known by its redirect address. Sessions are shared by pointer, so a change made while
 * applying a signal is also seen through the states and variables that already hold that session.
 */
#include <gtest/gtest.h>

#include "flow/state.hpp"
#include "flow_fixture.hpp"

namespace orvane::flow {
namespace {

using namespace std::chrono_literals;
using testing::FlowWorld;
using testing::kEnv;

class EntryStates : public ::testing::Test {
 protected:
  std::optional<State> apply(const State& s, Signal signal) {
    return Apply(s, Context::Background(), signal, signals, world.services);
  }
  FlowWorld world;
  // Nothing in these tests receives from this channel; it is here because Apply needs one.
  SignalChannel signals;
};

TEST_F(EntryStates, BootstrapReadyTable) {
  struct Case {
    const char* name;
    std::shared_ptr<auth::Session> session;
    bool cont;
    std::size_t kind;  // index in State
    // Checked only for rows that stay in bootstrap (kind 0), where a first-run session is kept but
    // one with an unusable token is dropped.
    bool keepsSession;
  };
  // A token must outlast a margin to count as usable: 11s left logs in (kind 2), while 5s left is
  // treated like one that expired 5s ago (kind 0). An expiry that was never set counts as usable,
  // but an empty access token does not. Without a profile id the token does not matter and the
  // player lands on the login page (kind 1).
  const Case cases[] = {
      {"no session", nullptr, false, 1, false},
      {"first run shows welcome", world.session("", {}, true), false, 0, true},
      {"first run continue", world.session("", {}, true), true, 1, true},
      {"no profile id", world.session(), false, 1, true},
      {"usable token", world.session("abc", 11s), false, 2, true},
      {"zero expiry", world.session("abc"), false, 2, true},
      {"expired token drops session", world.session("abc", -5s), false, 0, false},
      {"token expiring in 5s", world.session("abc", 5s), false, 0, false},
      {"empty access token", world.session("abc", {}, false, ""), false, 0, false},
  };
  for (const auto& c : cases) {
    auto next = apply(StateBootstrap{}, Ready{kEnv, c.session, c.cont});
    ASSERT_TRUE(next) << c.name;
    EXPECT_EQ(next->index(), c.kind) << c.name;
    // The object is const, and nlohmann's const operator[] needs the key to exist, so the null
    // checks below also rely on empty fields being written as null rather than left out.
    const auto json = ToPageJSON(*next);
    if (c.kind == 0) {
      EXPECT_EQ(json["component"], "Bootstrap") << c.name;
      EXPECT_EQ(json["session"].is_null(), !c.keepsSession) << c.name;
      EXPECT_EQ(json["env"]["platform"], "linux");
    } else if (c.kind == 1) {
      EXPECT_EQ(json["component"], "LoggedOut") << c.name;
      EXPECT_TRUE(json["login_redirect"].is_null());
    } else {
      EXPECT_EQ(json["component"], "LoggedIn") << c.name;
      // The logged-in state nests the state it came from under "state", so the page still finds
      // the session and environment there.
      EXPECT_EQ(json["state"]["component"], "Bootstrap");
      EXPECT_TRUE(json["server"]["list"].is_null());
      EXPECT_TRUE(json["server"]["current"].is_null());
      EXPECT_FALSE(json["server_status"]["online"]);
    }
  }
}

TEST_F(EntryStates, FirstRunIsClearedOnTheSharedSession) {
  auto session = world.session("", {}, true);
  auto next = apply(StateBootstrap{}, Ready{kEnv, session, false});
  // The flag is read through the test's own pointer, which shows that Ready changed the shared
  // session and not a copy.
  EXPECT_FALSE(session->Snapshot().FirstRun);
  EXPECT_EQ(ToPageJSON(*next)["session"]["first_run"], false);
}

TEST_F(EntryStates, ExpiredSessionThenContinueThenLoginCreatesNewSession) {
  // The expired session is dropped here, so the following Ready, which brings none either, reaches
  // the login page with a null session.
  auto welcome = apply(StateBootstrap{}, Ready{kEnv, world.session("abc", -5s), false});
  auto out = apply(*welcome, Ready{{}, nullptr, true});
  ASSERT_EQ(out->index(), 1u);
  EXPECT_TRUE(ToPageJSON(*out)["session"].is_null());
  int attempts = 0;
  world.services.startMicrosoftLogin =
      [&](const Context&, std::shared_ptr<auth::Session> s) -> Result<std::string> {
    // The logged-out state had no session, so Login has to create one before it calls the service.
    EXPECT_NE(s, nullptr);
    return "https://login.example/authorize?attempt=" + std::to_string(++attempts);
  };
  auto first = apply(*out, Login{});
  EXPECT_EQ(ToPageJSON(*first)["login_redirect"], "https://login.example/authorize?attempt=1");
  EXPECT_FALSE(ToPageJSON(*first)["session"].is_null());
  // The counter is part of the address, so attempt=2 proves that a second Login starts a new
  // attempt instead of returning the stored address.
  auto second = apply(*first, Login{});
  EXPECT_EQ(ToPageJSON(*second)["login_redirect"], "https://login.example/authorize?attempt=2");
}

TEST_F(EntryStates, FailedLoginStartIsRecordedOnlyInTheSession) {
  StateLoggedOut out;
  out.Base.Component = "LoggedOut";
  out.Base.Session = world.session();
  world.services.startMicrosoftLogin = [](const Context&,
                                          std::shared_ptr<auth::Session>) -> Result<std::string> {
    return Fail("unable to listen");
  };
  // The failure is written through the session pointer that out holds as well. Both states
  // therefore stay equal, and the message can be read from out afterwards.
  auto next = apply(out, Login{});
  EXPECT_EQ(*next, State(out)) << "the same shared session: no change to publish";
  EXPECT_EQ(out.Base.Session->Snapshot().LastError, "unable to listen");
  EXPECT_FALSE(std::get<StateLoggedOut>(*next).LoginRedirect);
}

TEST_F(EntryStates, OnlyTheSignInInProgressIsOpenedCancelledOrEnded) {
  std::vector<std::string> opened;
  int cancels = 0;
  world.services.startMicrosoftLogin = [](const Context&, std::shared_ptr<auth::Session>) {
    return Result<std::string>("https://login.example/authorize?attempt=2");
  };
  world.services.openInBrowser = [&](const std::string& a) { opened.push_back(a); };
  world.services.cancelMicrosoftLogin = [&] { ++cancels; };
  StateLoggedOut out;
  out.Base.Component = "LoggedOut";
  out.Base.Session = world.session();
  out.Base.Popup = Popup::SignInTimedOut;
  // Copied before the redirect is set, so this state has no sign-in in progress but still shows
  // the timed-out popup.
  const StateLoggedOut idle = out;
  out.LoginRedirect = "https://login.example/authorize?attempt=1";

  // A second Login replaces the attempt and clears the last attempt's word.
  auto again = apply(out, Login{});
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(std::get<StateLoggedOut>(*again).LoginRedirect,
            "https://login.example/authorize?attempt=2");
  EXPECT_FALSE(std::get<StateLoggedOut>(*again).Base.Popup);
  EXPECT_EQ(opened, std::vector<std::string>{"https://login.example/authorize?attempt=2"});

  // The address tells which attempt ended; the handler compares it with the redirect the state
  // holds.
  auto ended = [](const char* address, auth::SignInEnd end) {
    return LoginEnded{{address, end, std::nullopt}};
  };
  EXPECT_EQ(
      *apply(*again, ended("https://login.example/authorize?attempt=1", auth::SignInEnd::Expired)),
      *again)
      << "the replaced attempt's end is past";
  EXPECT_EQ(
      *apply(idle, ended("https://login.example/authorize?attempt=2", auth::SignInEnd::Denied)),
      State(idle));
  EXPECT_EQ(*apply(idle, CancelLogin{}), State(idle));
  EXPECT_EQ(*apply(idle, OpenLoginPage{}), State(idle));
  EXPECT_EQ(cancels, 1) << "nothing to cancel";
  EXPECT_EQ(opened.size(), 1u) << "nothing to open";

  // This end carries the address of the current attempt, so it is accepted: the redirect is
  // cleared and the popup tells the outcome.
  auto denied =
      apply(*again, ended("https://login.example/authorize?attempt=2", auth::SignInEnd::Denied));
  EXPECT_EQ(ToPageJSON(*denied)["popup"], "signin_cancelled");
  EXPECT_TRUE(ToPageJSON(*denied)["login_redirect"].is_null());
}

TEST_F(EntryStates, LoggedOutReadyTable) {
  StateLoggedOut out;
  out.Base.Component = "LoggedOut";
  out.Base.Env = kEnv;
  out.LoginRedirect = "https://login.example/authorize";

  EXPECT_EQ(*apply(out, Ready{{}, nullptr, true}), State(out)) << "no session: unchanged";

  // The signal says windows while the state holds linux, which makes it visible which of the two
  // environments survives.
  auto signedIn =
      apply(out, Ready{{"production", "windows", "amd64"}, world.session("abc", 1h), false});
  ASSERT_EQ(signedIn->index(), 2u);
  const auto json = ToPageJSON(*signedIn);
  EXPECT_EQ(json["state"]["component"], "LoggedOut");
  EXPECT_EQ(json["state"]["env"]["platform"], "linux") << "env is not taken from the signal";
  EXPECT_EQ(json["state"]["session"]["profile"]["id"], "abc");

  // A session without a profile id is taken over but does not log in, and the old redirect goes
  // away with the change.
  auto notSignedIn = apply(out, Ready{kEnv, world.session(), false});
  ASSERT_EQ(notSignedIn->index(), 1u);
  EXPECT_TRUE(ToPageJSON(*notSignedIn)["login_redirect"].is_null());
  EXPECT_FALSE(ToPageJSON(*notSignedIn)["session"].is_null());
}

TEST_F(EntryStates, ThePageGetsNoTokenAndTheFileKeepsThem) {
  auto session = world.session("abc", 1h);
  StateLoggedOut out;
  out.Base.Session = session;
  const State states[] = {StateBootstrap{"Bootstrap", session, kEnv, {}}, out,
                          LoggedInFrom(StateBootstrap{"Bootstrap", session, kEnv, {}})};
  for (const auto& s : states) {
    const auto page = ToPageJSON(s).dump();
    for (const char* secret : {"game-token-secret", "ms-access-secret", "ms-refresh-secret"})
      EXPECT_EQ(page.find(secret), std::string::npos) << secret << " sent to the page";
  }
  const auto page = ToPageJSON(states[2])["state"]["session"]["profile"];
  EXPECT_EQ(page["id"], "abc") << "what the page draws stays";
  EXPECT_EQ(page["name"], "Steve");

  ASSERT_TRUE(session->Save());
  // A second Session on the same storage has to read the file, so the tokens it returns cannot
  // come from the first one's memory.
  auth::Session reread(world.storage);
  ASSERT_TRUE(reread.Load(Context::Background()));
  EXPECT_EQ(reread.Snapshot(), session->Snapshot());
  EXPECT_EQ(reread.AccessToken(), "game-token-secret");
}

TEST_F(EntryStates, SuccessfullyUpdatedSetsPopupEverywhere) {
  StateLoggedOut out;
  out.Base.Component = "LoggedOut";
  const State states[] = {StateBootstrap{}, out, LoggedInFrom(StateBootstrap{})};
  for (const auto& s : states) {
    auto next = apply(s, SuccessfullyUpdated{});
    EXPECT_EQ(ToPageJSON(*next)["popup"], "updated") << StateName(s);
    EXPECT_EQ(next->index(), s.index());
    // Login does clear a popup left by an earlier sign-in attempt, so this checks that the update
    // notice is not cleared along with it.
    EXPECT_EQ(ToPageJSON(*apply(*next, Login{}))["popup"], "updated") << "nothing clears it";
  }
}

}  // namespace
}  // namespace orvane::flow
