#include "shell/browser/browser_shell.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace orvane::shell {
namespace {

const Asset kAssets[] = {{"/index.html", "<html>orvane</html>"},
                         {"/assets/app.js", "console.log(1)"}};

class BrowserShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.assets = kAssets;
    options.bound = {
        {"Echo", [](const nlohmann::json& args) -> Result<nlohmann::json> { return args; }},
        {"Broken",
         [](const nlohmann::json&) -> Result<nlohmann::json> { return Fail("it broke"); }}};
    options.onStartup = [this](Context, Runtime&) { started = true; };
    runner = std::jthread([this] { ran = shell.Run(options); });
    ASSERT_TRUE(shell.WaitUntilListening());
    const auto address = shell.Address();
    port = std::stoi(address.substr(address.rfind(':') + 1));
    token = address.substr(address.find("token=") + 6);
  }
  void TearDown() override {
    shell.Quit();
    runner = {};
  }
  httplib::Result call(const std::string& name, const std::string& body,
                       const std::string& withToken) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!withToken.empty()) headers.emplace("X-Orvane-Token", withToken);
    return client.Post(("/bridge/" + name).c_str(), headers, body, "application/json");
  }

  BrowserShell shell{{0, {"dev", "linux", "amd64"}, ""}};
  Options options;
  std::atomic<bool> started{false};
  Result<> ran;
  std::jthread runner;
  int port = 0;
  std::string token;
};

TEST_F(BrowserShellTest, ServesPageToAnyoneAndBridgeOnlyWithToken) {
  httplib::Client client("127.0.0.1", port);
  auto root = client.Get("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->status, 200);
  EXPECT_EQ(root->body, "<html>orvane</html>");
  EXPECT_EQ(client.Get("/assets/app.js")->get_header_value("Content-Type"),
            "text/javascript; charset=utf-8");
  EXPECT_EQ(client.Get("/missing.js")->status, 404);

  EXPECT_EQ(call("Echo", "[1]", "")->status, 403);
  EXPECT_EQ(call("Echo", "[1]", std::string(token.size(), 'a'))->status, 403);
  auto echoed = call("Echo", R"(["x",2])", token);
  EXPECT_EQ(echoed->status, 200);
  EXPECT_EQ(echoed->body, R"(["x",2])");
  auto broken = call("Broken", "[]", token);
  EXPECT_EQ(broken->status, 500);
  EXPECT_EQ(broken->body, R"({"error":"it broke"})");
  EXPECT_EQ(call("Echo", "{}", token)->status, 400);
  EXPECT_EQ(call("runtime.LogWarning", R"(["from the page"])", token)->status, 200);
  EXPECT_EQ(call("Nope", "[]", token)->status, 500);
}

}  // namespace
}  // namespace orvane::shell
