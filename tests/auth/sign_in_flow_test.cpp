// A whole sign-in the way the page drives it: the flow engine with the real
// sign-in, the demo world's identity services, and an HTTP client in the
// place of the web view.
#include <gtest/gtest.h>

#include <thread>

#include "auth/microsoft_login.hpp"
#include "auth_fixture.hpp"
#include "flow/engine.hpp"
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

const platform::EnvironmentInfo kEnv{"dev", "linux", "amd64"};

IdentityConfig loopbackConfig() {
  IdentityConfig c;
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
    services.sessionStorage = storage;
    services.cacheDir = dir.Path();
    services.startMicrosoftLogin = MicrosoftLoginStarter(world.LauncherSettings(), [this] {
      std::lock_guard lock(mu);
      ++reloads;
    });
    engine =
        std::jthread([this] { flow::Run(ctx, flow::StateBootstrap{}, states, signals, services); });
  }
  void TearDown() override {
    ctx.Cancel();
    engine = {};
  }

  // What the page's JSReady does: a fresh session read from the file.
  void jsReady() {
    auto session = std::make_shared<auth::Session>(storage);
    ASSERT_TRUE(session->Load(Context::Background()));
    ASSERT_TRUE(signals.Send(flow::Ready{kEnv, session, false}, ctx.StopToken()));
  }
  nlohmann::json next() {
    auto s = states.Recv(Context::Background().WithTimeout(60s).StopToken());
    EXPECT_TRUE(s);
    return s ? flow::ToPageJSON(*s) : nlohmann::json();
  }
  int reloadCount() {
    std::lock_guard lock(mu);
    return reloads;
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
  int reloads = 0;
};

TEST_F(SignInFlow, LoginThroughTheConsentPageEndsLoggedInAfterTheReload) {
  std::jthread page([this] { jsReady(); });
  auto state = next();
  ASSERT_EQ(state["component"], "LoggedOut");
  EXPECT_TRUE(state["login_redirect"].is_null());
  page.join();

  page = std::jthread([this] { signals.Send(flow::Login{}, ctx.StopToken()); });
  state = next();
  ASSERT_EQ(state["component"], "LoggedOut");
  ASSERT_TRUE(state["login_redirect"].is_string()) << state.dump();
  const std::string address = state["login_redirect"];
  page.join();

  // The web view: the sign-in page, its consent form, the redirect back.
  Page redirect = Consent(address);
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  const std::string code = QueryOf(redirect.location)["code"];
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(Fetch(redirect.location).status, 204);
  EXPECT_EQ(reloadCount(), 1);

  // The session file holds the profile and tokens, protected at rest.
  const std::string raw = test::ReadFile(dir / "sess.json");
  ASSERT_FALSE(raw.empty());
  EXPECT_NE(raw.front(), '{');
  auto stored = std::make_shared<auth::Session>(storage);
  ASSERT_TRUE(stored->Load(Context::Background()));
  const auto profile = stored->Snapshot().Profile;
  EXPECT_EQ(profile.ID, world.Config().PlayerID);
  EXPECT_EQ(profile.Name, world.Config().PlayerName);
  EXPECT_FALSE(profile.AccessToken.empty());
  EXPECT_TRUE(auth::TokenUsable(profile.MSToken));

  // The reloaded page announces itself with the saved session.
  page = std::jthread([this] { jsReady(); });
  state = next();
  EXPECT_EQ(state["component"], "LoggedIn");
  EXPECT_EQ(state["state"]["session"]["profile"]["id"], world.Config().PlayerID);
  EXPECT_EQ(state["state"]["session"]["profile"]["name"], world.Config().PlayerName);
  page.join();

  // Nothing secret reached a log line: codes, verifiers and every token.
  const std::string all = logs.All();
  auto secrets = world.Secrets();
  secrets.push_back(code);
  ASSERT_GE(secrets.size(), 6u);
  for (const auto& secret : secrets) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(all.find(secret), std::string::npos) << "logged: " << secret;
  }
}

TEST_F(SignInFlow, AFailedSignInShowsTheLoginOptionsAgain) {
  devworld::identity::Behaviour b;
  b.xsts = devworld::identity::Behaviour::Xsts::NoXboxAccount;
  world.SetBehaviour(b);
  const std::string before = test::ReadFile(dir / "sess.json");

  std::jthread page([this] { jsReady(); });
  ASSERT_EQ(next()["component"], "LoggedOut");
  page.join();
  page = std::jthread([this] { signals.Send(flow::Login{}, ctx.StopToken()); });
  const std::string address = next()["login_redirect"];
  page.join();

  Page redirect = Consent(address);
  EXPECT_EQ(Fetch(redirect.location).status, 204);
  EXPECT_EQ(reloadCount(), 1);
  EXPECT_TRUE(Eventually([&] {
    return logs.Contains(
        "auth server error: unable to get profile: unable to get xsts: xbox account doesn't "
        "exists");
  }));
  EXPECT_EQ(test::ReadFile(dir / "sess.json"), before);

  page = std::jthread([this] { jsReady(); });
  auto state = next();
  EXPECT_EQ(state["component"], "LoggedOut");
  EXPECT_TRUE(state["login_redirect"].is_null());
}

}  // namespace
}  // namespace orvane::auth
