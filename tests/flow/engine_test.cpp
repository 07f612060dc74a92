/*
 * Runs the flow engine on its own thread and drives it from outside, sending signals into one
 * channel and reading published states from another as page JSON. Both channels make the sender
 * wait, so tests post from helper threads and must read a state before the engine takes the next
 * signal. Captured log lines show what happens between publications, such as hook order and masked
 * values. A test sets its fake services first, then starts the engine, and teardown cancels the
 * context before joining.
 */
#include "flow/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "flow_fixture.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"

namespace orvane::flow {
namespace {

using namespace std::chrono_literals;
using testing::FlowWorld;
using testing::kEnv;

class Engine : public ::testing::Test {
 protected:
  void start(State initial = StateBootstrap{}) {
    // The thread uses the fixture through this and keeps its own copy of initial, so the fixture
    // has to outlive it.
    engine =
        std::jthread([this, initial] { flow::Run(ctx, initial, states, signals, world.services); });
  }
  void TearDown() override {
    // Cancelling comes first. Assigning an empty jthread joins the old thread, and the lambda
    // takes no stop token, so the context is what tells Run to end.
    ctx.Cancel();
    engine = {};
  }
  // Posts from a thread of its own, as the page's calls do.
  std::jthread post(Signal s) {
    // A jthread joins when destroyed. Callers keep it in a variable, since dropping it would block
    // them until the signal is taken.
    return std::jthread([this, s] { signals.Send(s); });
  }
  // Gives up after ten seconds and returns null JSON, so a stuck engine fails the comparison
  // instead of hanging the test.
  nlohmann::json next() {
    auto s = states.Recv(Context::Background().WithTimeout(10s).StopToken());
    EXPECT_TRUE(s);
    return s ? ToPageJSON(*s) : nlohmann::json();
  }

  test::LogCapture logs;
  FlowWorld world;
  Context ctx = Context::Background().WithCancel();
  StateChannel states;
  SignalChannel signals;
  std::jthread engine;
};

TEST_F(Engine, ReadyAlwaysRepublishesOtherSignalsOnlyOnChange) {
  start();
  auto p1 = post(Ready{kEnv, nullptr, false});
  EXPECT_EQ(next()["component"], "LoggedOut");
  auto p2 = post(Ready{{}, nullptr, true});
  EXPECT_EQ(next()["component"], "LoggedOut") << "a Ready that changes nothing is published again";
  // A signal that changes nothing publishes nothing: the next publication is the popup.
  signals.Send(RunGame{});
  // RunGame was sent from the test's own thread and accepted before this post, which fixes the
  // order of the two signals.
  auto p3 = post(SuccessfullyUpdated{});
  EXPECT_EQ(next()["popup"], "updated");
  EXPECT_TRUE(logs.Contains("[SIGNAL] RunGame, {}")) << "unknown signals are still logged";
}

TEST_F(Engine, HooksRunDisposeThenStartupBeforePublishing) {
  start();
  auto p1 = post(Ready{kEnv, nullptr, false});
  EXPECT_EQ(next()["component"], "LoggedOut");
  auto lines = logs.Lines();
  auto at = [&](std::string_view text) {
    // Iterators into one snapshot compare by position, so a smaller iterator means an earlier log
    // line.
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  ASSERT_NE(at("BOOTSTRAP STARTUP"), lines.end());
  EXPECT_LT(at("BOOTSTRAP STARTUP"), at("BOOTSTRAP DISPOSE"));
  EXPECT_LT(at("BOOTSTRAP DISPOSE"), at("[STATE] StateLoggedOut"));
}

TEST_F(Engine, PostingWaitsForTheEngineAndPublishingWaitsForAReader) {
  start();
  std::atomic<int> delivered{0};
  std::jthread first([&] {
    signals.Send(Ready{kEnv, nullptr, false});
    ++delivered;
  });
  ASSERT_TRUE(orvane::test::Eventually([&] { return delivered == 1; }, 10s));
  std::jthread second([&] {
    signals.Send(SuccessfullyUpdated{});
    ++delivered;
  });
  // Nobody reads states: the engine holds its first publication, so the
  // second signal stays offered and its poster waits.
  ASSERT_TRUE(orvane::test::Eventually([&] { return signals.Size() == 1; }, 10s));
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(next()["component"], "LoggedOut");
  EXPECT_EQ(next()["popup"], "updated");
  // The poster counts only after Send returns, which may be later than the popup's arrival, so the
  // count is read after the join.
  second.join();
  EXPECT_EQ(delivered, 2);
}

TEST_F(Engine, LoggedInToLoggedInCallsNoHooksAndNoTokenIsLogged) {
  auto session = world.session("abc", 1h);
  start();
  auto p = post(Ready{kEnv, session, false});
  EXPECT_EQ(next()["component"], "LoggedIn");
  auto p2 = post(ServerStatus{true, std::vector<std::string>{"Alex"}});
  EXPECT_EQ(next()["server_status"]["players"][0], "Alex");
  auto all = logs.All();
  EXPECT_EQ(all.find("BOOTSTRAP STARTUP", all.find("[STATE] StateLoggedIn")), std::string::npos);
  for (const char* secret : {"game-token-secret", "ms-access-secret", "ms-refresh-secret"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " reached the log";
  }
}

TEST_F(Engine, StateLinesMaskTheSignInAddressesOneTimeValues) {
  const std::string address =
      "https://login.example/authorize?client_id=c&state=state-value-7f3a&"
      "code_challenge=challenge-value-91c2&code_challenge_method=S256";
  // Replaced before start() so that the services do not change under the running engine.
  world.services.startMicrosoftLogin = [&](const Context&,
                                           std::shared_ptr<auth::Session>) -> Result<std::string> {
    return address;
  };
  start();
  auto p1 = post(Ready{kEnv, nullptr, false});
  EXPECT_EQ(next()["component"], "LoggedOut");
  auto p2 = post(Login{});
  EXPECT_EQ(next()["login_redirect"], address) << "the page still gets the whole address";

  const auto all = logs.All();
  EXPECT_NE(all.find("[STATE] StateLoggedOut"), std::string::npos) << all;
  EXPECT_NE(all.find("state=****&code_challenge=****&code_challenge_method=S256"),
            std::string::npos)
      << all;
  for (const char* secret : {"state-value-7f3a", "challenge-value-91c2"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " reached the log";
}

TEST_F(Engine, CancellationDisposesTheCurrentState) {
  start(LoggedInFrom(StateBootstrap{"Bootstrap", world.session("abc"), kEnv, {}}));
  ctx.Cancel();
  // Dispose runs on the engine's thread, so the file is looked for only once that thread has
  // ended.
  engine.join();
  EXPECT_TRUE(std::filesystem::exists(world.dir / "sess.json"))
      << "the logged-in state saves on dispose";
}

}  // namespace
}  // namespace orvane::flow
