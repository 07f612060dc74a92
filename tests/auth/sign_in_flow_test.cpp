// A whole sign-in the way the page drives it: the flow engine with the real
// sign-in, the demo world's identity services, and an HTTP client in the
// place of the player's browser, which gets the address the launcher opens.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "auth_fixture.hpp"
#include "flow/engine.hpp"
#include "flow/microsoft_sign_in.hpp"
#include "identity/identity_services.hpp"
#include "support/log_capture.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::auth {
namespace {

using devworld::identity::IdentityConfig;
using devworld::identity::IdentityServices;
using namespace testing;
using namespace std::chrono_literals;

// Drives a whole browser sign-in through the running flow engine and checks the states the page
// receives and the session file left on disk. The engine runs on its own thread: a test posts a
// signal, the engine sends a state, and next() returns it as the JSON the page would see. start()
// and login() take the state they cause, so a test must do the same for each signal it posts
// itself. Consent() and Fetch() then act as the browser on the address that openInBrowser
// recorded. TearDown() has to end the engine before start() is called again.
const platform::EnvironmentInfo kEnv{"dev", "linux", "amd64"};

IdentityConfig loopbackConfig() {
  IdentityConfig c;
  // Port 0 makes the system pick a free port for each service, so nothing clashes with what
  // already runs on the machine; addresses therefore come from world.LauncherSettings(), not from
  // constants.
  c.IdentityPort = c.UserAuthPort = c.XstsPort = c.GameServicesPort = 0;
  return c;
}

class SignInFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.Start());
    // As after a first run: the file exists, nobody has signed in.
    test::WriteFile(dir / "sess.json",
                    "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
  }
  // Starts the engine with attempts that last `lifetime`, then shows the
  // sign-in options as the page's JSReady does.
  void start(std::chrono::seconds lifetime = 300s) {
    services.sessionStorage = storage;
    services.cacheDir = dir.Path();
    auth::Settings settings = world.LauncherSettings();
    settings.AttemptLifetime = lifetime;
    flow::UseMicrosoftSignIn(
        services, settings, signals, [this] { ++presented; }, [this] { return pageLanguage; });
    services.openInBrowser = [this](const std::string& address) {
      std::lock_guard lock(mu);
      opened.push_back(address);
    };
    // Started after services is filled, because from here on the engine thread uses it.
    engine =
        std::jthread([this] { flow::Run(ctx, flow::StateBootstrap{}, states, signals, services); });
    auto session = std::make_shared<auth::Session>(storage);
    ASSERT_TRUE(session->Load(Context::Background()));
    post(flow::Ready{kEnv, session, false});
    // Takes the state that Ready causes, so that the next one belongs to whatever the test posts
    // after this.
    ASSERT_EQ(next()["component"], "LoggedOut");
  }
  // Cancels the context so that Run returns, then joins: assigning an empty jthread waits for the
  // old one. The join cannot be left to the destructors, since mu, opened and pageLanguage are
  // declared after engine and would be destroyed before it.
  void TearDown() override {
    ctx.Cancel();
    engine = {};
  }

  // A page call: the signal is taken while the test waits for the state.
  void post(flow::Signal signal) {
    std::jthread([this, signal = std::move(signal)] {
      signals.Send(signal, ctx.StopToken());
    }).detach();
  }
  // Waits at most 60 seconds, so a flow that sends nothing fails the test instead of hanging it;
  // the result is then a null JSON value.
  nlohmann::json next() {
    auto s = states.Recv(Context::Background().WithTimeout(60s).StopToken());
    EXPECT_TRUE(s);
    return s ? flow::ToPageJSON(*s) : nlohmann::json();
  }
  // Login: the address the page shows, which must be the one opened.
  std::string login() {
    post(flow::Login{});
    const auto state = next();
    EXPECT_EQ(state["component"], "LoggedOut");
    EXPECT_TRUE(state["popup"].is_null());
    // ASSERT macros cannot be used in a function that returns a value, so an empty string tells
    // the caller to stop; the tests check for it.
    if (!state["login_redirect"].is_string()) return {};
    const std::string address = state["login_redirect"];
    EXPECT_EQ(lastOpened(), address);
    return address;
  }
  std::string lastOpened() {
    std::lock_guard lock(mu);
    return opened.empty() ? "" : opened.back();
  }

  test::LogCapture logs;
  IdentityServices world{loopbackConfig()};
  test::TempDir dir;
  std::shared_ptr<auth::SessionStorage> storage = std::make_shared<auth::SessionStorage>(
      auth::SessionStorage{dir / "sess.json", std::make_shared<platform::DataProtection>(
                                                  std::make_shared<test::MemoryKeyStore>())});
  flow::Services services;
  Context ctx = Context::Background().WithCancel();
  flow::StateChannel states;
  flow::SignalChannel signals;
  std::jthread engine;
  std::mutex mu;
  std::vector<std::string> opened;
  std::atomic<int> presented{0};
  std::string pageLanguage = "en";  // the launcher's, as the application tells it
};

int portOf(const std::string& authURL) {
  const std::string redirect = QueryOf(authURL)["redirect_uri"];
  return std::stoi(redirect.substr(std::string("http://localhost:").size()));
}

TEST_F(SignInFlow, TheOpenedAddressSignsInAndTheLauncherComesBackLoggedIn) {
  start();
  const std::string address = login();
  ASSERT_FALSE(address.empty());

  // The player's browser: the sign-in page, its consent form, the redirect back.
  Page redirect = Consent(lastOpened());
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  const std::string code = QueryOf(redirect.location)["code"];
  ASSERT_FALSE(code.empty());
  const Page back = Fetch(redirect.location);
  EXPECT_EQ(back.status, 200);
  EXPECT_NE(back.body.find("go back to the launcher"), std::string::npos);

  auto state = next();
  EXPECT_EQ(state["component"], "LoggedIn");
  EXPECT_EQ(state["state"]["session"]["profile"]["id"], world.Config().PlayerID);
  EXPECT_EQ(state["state"]["session"]["profile"]["name"], world.Config().PlayerName);
  EXPECT_TRUE(Eventually([&] { return presented == 1; })) << "the window comes to the front";

  // The session file holds the profile and tokens, protected at rest.
  const std::string raw = test::ReadFile(dir / "sess.json");
  ASSERT_FALSE(raw.empty());
  // SetUp() wrote plain JSON, which begins with a brace; another first character shows that the
  // file was replaced by its protected form.
  EXPECT_NE(raw.front(), '{');
  auto stored = std::make_shared<auth::Session>(storage);
  ASSERT_TRUE(stored->Load(Context::Background()));
  const auto profile = stored->Snapshot().Profile;
  EXPECT_EQ(profile.ID, world.Config().PlayerID);
  EXPECT_TRUE(auth::TokenUsable(profile.MSToken));

  // Nothing secret reached a log line: codes, verifiers, every token and the
  // attempt's one-time values.
  const std::string all = logs.All();
  auto secrets = world.Secrets();
  secrets.push_back(code);
  secrets.push_back(QueryOf(address)["state"]);
  // Keeps the loop from passing with little to look for: two values were added above, so the world
  // must supply at least five.
  ASSERT_GE(secrets.size(), 7u);
  for (const auto& secret : secrets) {
    // Searching for an empty string finds it at position 0, which would be reported as a logged
    // secret.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(all.find(secret), std::string::npos) << "logged: " << secret;
  }
}

TEST_F(SignInFlow, ThePlayersBrowserEndsOnAPageInTheLaunchersLanguage) {
  // The launcher's code and the page's lang attribute differ for Ukrainian: ua goes in, the
  // standard tag uk comes out.
  for (const auto& [language, lang, heading] :
       {std::tuple{"ru", "ru", "Вход получен"}, std::tuple{"ua", "uk", "Вхід отримано"},
        std::tuple{"en", "en", "Sign-in received"}}) {
    SCOPED_TRACE(language);
    // SetUp() runs once per test, so each pass restarts the engine itself while the world keeps
    // running. On the first pass there is no engine yet and nothing to join.
    TearDown();
    // Nobody has signed in yet for this language.
    test::WriteFile(dir / "sess.json",
                    "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
    ctx = Context::Background().WithCancel();
    // Changed while no engine runs, because the callback reads this plain string without a lock.
    pageLanguage = language;
    start();
    const std::string address = login();
    ASSERT_FALSE(address.empty());
    const Page back = Fetch(Consent(address).location);
    EXPECT_EQ(back.status, 200);
    EXPECT_NE(back.body.find(fmt::format("<html lang=\"{}\">", lang)), std::string::npos)
        << back.body;
    EXPECT_NE(back.body.find(fmt::format("<h1>{}</h1>", heading)), std::string::npos) << back.body;
    EXPECT_EQ(next()["component"], "LoggedIn");
  }
}

TEST_F(SignInFlow, AnAttemptThatEndsWithoutASignInShowsTheOptionsSayingWhy) {
  struct Row {
    const char* name;
    std::function<void(const std::string& address)> player;
    const char* popup;
    std::chrono::seconds lifetime = 300s;
  };
  const std::vector<Row> rows = {
      {"consent refused", [](const std::string& a) { Fetch(Consent(a, "deny").location); },
       "signin_cancelled"},
      {"no Xbox account",
       [this](const std::string& a) {
         devworld::identity::Behaviour b;
         b.xsts = devworld::identity::Behaviour::Xsts::NoXboxAccount;
         world.SetBehaviour(b);
         Fetch(Consent(a).location);
       },
       "signin_failed"},
      {"nothing within the lifetime", [](const std::string&) {}, "signin_timeout", 1s},
  };
  const std::string before = test::ReadFile(dir / "sess.json");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    ctx = Context::Background().WithCancel();
    world.SetBehaviour({});
    start(row.lifetime);
    const std::string address = login();
    ASSERT_FALSE(address.empty());
    row.player(address);
    auto state = next();
    EXPECT_EQ(state["component"], "LoggedOut");
    EXPECT_EQ(state["popup"], row.popup);
    EXPECT_TRUE(state["login_redirect"].is_null());
    // Checked at once, without polling: the listener has to be gone by the time the state arrives.
    EXPECT_FALSE(AcceptsConnections("127.0.0.1", portOf(address)));
    EXPECT_EQ(test::ReadFile(dir / "sess.json"), before);

    // Another attempt is possible at once.
    world.SetBehaviour({});
    // login() also expects a null popup, so this shows that a new attempt clears the reason the
    // last one failed.
    const std::string again = login();
    EXPECT_FALSE(again.empty());
    EXPECT_NE(again, address);
  }
}

TEST_F(SignInFlow, CancelEndsTheAttemptAndALateRedirectChangesNothing) {
  start();
  const std::string address = login();
  ASSERT_FALSE(address.empty());
  post(flow::OpenLoginPage{});
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard lock(mu);
    return opened.size() == 2 && opened[1] == address;
  })) << "the same address opened again";

  // Consent comes before the cancel, so the redirect is one that would have completed the sign-in
  // had the launcher still been listening.
  Page redirect = Consent(address);  // the player is still in the browser
  post(flow::CancelLogin{});
  auto state = next();
  EXPECT_EQ(state["component"], "LoggedOut");
  EXPECT_TRUE(state["login_redirect"].is_null());
  EXPECT_TRUE(state["popup"].is_null());
  // Polled here, as the state may arrive a little before the port has closed.
  EXPECT_TRUE(Eventually([&] { return !AcceptsConnections("127.0.0.1", portOf(address)); }));
  EXPECT_EQ(Fetch(redirect.location).status, 0) << "nobody listens for the redirect any more";
  EXPECT_EQ(presented, 0);

  const std::string again = login();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(Fetch(Consent(again).location).status, 200);
  EXPECT_EQ(next()["component"], "LoggedIn");
}

}  // namespace
}  // namespace orvane::auth
