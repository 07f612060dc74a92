// The authorization-code + PKCE exchange of a sign-in attempt and the
// refresh-token grant against an independent OAuth 2.0 server
// (oauth2-mock-server from npm, installed by scripts/setup into
// tests/interop-oauth), which checks the grant and the verifier by its own
// rules. Linux's alone: the server runs as a child process with pipes on
// Debian's node, which a Windows test has no way to start yet.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "auth/msauth.hpp"
#include "auth/oauth_client.hpp"
#include "auth/pkce.hpp"
#include "auth_fixture.hpp"

extern char** environ;

namespace orvane::auth {
namespace {

using namespace testing;

const std::filesystem::path kDir =
    std::filesystem::path(ORVANE_TEST_DATA_DIR).parent_path() / "interop-oauth";
constexpr const char* kClientID = "0b5e7a2c-1d3f-4e6a-8b9c-0d1e2f3a4b5c";

// The mock server as a child process: its standard output read line by line,
// its standard input held open until the end, which tells it to stop.
class MockServer {
 public:
  bool Start() {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, kDir.c_str());
    std::string node = "node", script = "server.mjs", client = kClientID;
    char* argv[] = {node.data(), script.data(), client.data(), nullptr};
    const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    out_ = out[0];
    in_ = in[1];
    return rc == 0;
  }

  ~MockServer() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = 0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (out_ >= 0) ::close(out_);
  }

  // The next line of output as JSON; null after 60 seconds or at its end.
  nlohmann::json NextLine() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return nlohmann::json::parse(line, nullptr, false);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return nullptr;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1, in_ = -1;
  std::string buffer_;
};

struct Outcome {
  std::optional<auth::OAuthToken> token;
  std::optional<std::string> error;
};

TEST(InteropOAuth, ExchangeWithPkceAndRefreshAreAcceptedByAnIndependentServer) {
  if (!std::filesystem::exists(kDir / "node_modules" / "oauth2-mock-server"))
    GTEST_SKIP() << "oauth2-mock-server is not installed: run scripts/setup";
  MockServer mock;
  ASSERT_TRUE(mock.Start());
  const auto ready = mock.NextLine();
  ASSERT_TRUE(ready.is_object() && ready.contains("port")) << ready.dump();
  const std::string base = "http://127.0.0.1:" + std::to_string(ready["port"].get<int>());

  std::mutex mu;
  std::vector<Outcome> outcomes;
  auto created = MsAuth::New(base, kClientID, [&](auto token, auto err) {
    std::lock_guard lock(mu);
    outcomes.push_back({std::move(token), err ? std::optional(err->Message()) : std::nullopt});
  });
  ASSERT_TRUE(created);
  auto auth = std::move(*created);
  const Context ctx = Context::Background();
  ASSERT_TRUE(auth->StartServer(ctx));

  // The mock authorizes at once and sends the browser back with a code.
  Page redirect = Fetch(auth->GetAuthURL());
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  ASSERT_EQ(redirect.location.rfind("http://localhost:" + std::to_string(auth->Port()) + "/?", 0),
            0u);
  EXPECT_EQ(Fetch(redirect.location).status, 200);
  const auto event = mock.NextLine();
  EXPECT_EQ(event["status"], 200) << event.dump();
  EXPECT_EQ(event["problem"], "");
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].token) << outcomes[0].error.value_or("");
    EXPECT_EQ(std::count(outcomes[0].token->AccessToken.begin(),
                         outcomes[0].token->AccessToken.end(), '.'),
              2)
        << "a signed JWT";
    EXPECT_FALSE(outcomes[0].token->RefreshToken.empty());
    EXPECT_TRUE(outcomes[0].token->Expiry);
  }

  // The refresh token obtained renews the access token once; a second use
  // is refused as a revoked one would be.
  const std::string refreshToken = outcomes[0].token->RefreshToken;
  outcomes.clear();
  const OAuthConfig client = MicrosoftOAuthConfig(base, kClientID);
  auto renewed = Refresh(ctx, client, refreshToken);
  ASSERT_TRUE(renewed) << renewed.error().Message();
  EXPECT_EQ(mock.NextLine(),
            nlohmann::json::parse(
                R"({"event":"token","grant":"refresh_token","status":200,"problem":""})"));
  EXPECT_EQ(std::count(renewed->AccessToken.begin(), renewed->AccessToken.end(), '.'), 2);
  EXPECT_FALSE(renewed->RefreshToken.empty());
  EXPECT_NE(renewed->RefreshToken, refreshToken);
  EXPECT_TRUE(renewed->Expiry);
  auto reused = Refresh(ctx, client, refreshToken);
  ASSERT_FALSE(reused);
  EXPECT_TRUE(reused.error().Is<GrantRefused>()) << reused.error().Message();
  EXPECT_EQ(reused.error().Message(),
            "cannot fetch token: status 400: invalid_grant: unknown or used refresh token");
  EXPECT_EQ(mock.NextLine()["status"], 400);

  // An authorization whose challenge belongs to another verifier: the mock
  // refuses our verifier, so the exchange really carries it.
  std::string forged = auth->GetAuthURL();
  const std::string challenge = QueryOf(forged)["code_challenge"];
  forged.replace(forged.find(challenge), challenge.size(),
                 CodeChallengeS256(*GenerateCodeVerifier()));
  redirect = Fetch(forged);
  ASSERT_EQ(redirect.status, 302);
  EXPECT_EQ(Fetch(redirect.location).status, 403);
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error.value_or(""),
              "unable to exchange code: cannot fetch token: status 400");
  }
  EXPECT_TRUE(auth->Shutdown(ctx));
}

}  // namespace
}  // namespace orvane::auth
