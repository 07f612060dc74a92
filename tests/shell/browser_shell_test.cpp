/*
 * Runs a BrowserShell on a thread of the test process and speaks to it over HTTP, checking which
 * calls reach the bound functions, which headers guard the page and how large a body may be. The
 * fixture fills the options, starts the thread, waits until the shell listens and takes port and
 * token from its address; the tests then send requests with right and wrong tokens and headers.
 * Quit() has to come before the thread is joined, because it is what ends Run().
 */
#include "shell/browser/browser_shell.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "support/generated_body.hpp"
#include "support/resident_memory.hpp"

namespace orvane::shell {
namespace {

const Asset kAssets[] = {{"/index.html", "<html>orvane</html>"},
                         {"/assets/app.js", "console.log(1)"}};

class BrowserShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.assets = kAssets;
    options.imageSources = {"https://community.example/", "https://heads.example"};
    options.bound = {
        {"Echo", [](const nlohmann::json& args) -> Result<nlohmann::json> { return args; }},
        {"Broken",
         [](const nlohmann::json&) -> Result<nlohmann::json> { return Fail("it broke"); }}};
    options.onStartup = [this](Context, Runtime&) { started = true; };
    // The options are complete before this line, since Run() uses them on the other thread from
    // here on. The address is taken apart only once the shell listens.
    runner = std::jthread([this] { ran = shell.Run(options); });
    ASSERT_TRUE(shell.WaitUntilListening());
    const auto address = shell.Address();
    port = std::stoi(address.substr(address.rfind(':') + 1));
    token = address.substr(address.find("token=") + 6);
  }
  void TearDown() override {
    shell.Quit();
    // Assigning an empty jthread joins the old one. Run() gets no stop token, so without the
    // Quit() above this would wait for good.
    runner = {};
  }
  httplib::Result call(const std::string& name, const std::string& body,
                       const std::string& withToken, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    // With an empty `withToken` the header is left out altogether rather than sent empty.
    if (!withToken.empty()) headers.emplace("X-Orvane-Token", withToken);
    return client.Post(("/bridge/" + name).c_str(), headers, body, "application/json");
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  BrowserShell shell{{0, {"dev", "linux", "amd64"}, ""}};
  Options options;
  std::atomic<bool> started{false};
  Result<> ran;
  // Declared after the shell, the options and `ran`, which its thread uses, so it is destroyed,
  // and thereby joined, before them.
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
  // A wrong token of the right length, so that the refusal cannot come from the length.
  EXPECT_EQ(call("Echo", "[1]", std::string(token.size(), 'a'))->status, 403);
  auto echoed = call("Echo", R"(["x",2])", token);
  EXPECT_EQ(echoed->status, 200);
  EXPECT_EQ(echoed->body, R"(["x",2])");
  auto broken = call("Broken", "[]", token);
  EXPECT_EQ(broken->status, 500);
  EXPECT_EQ(broken->body, R"({"error":"it broke"})");
  // Arguments must be a JSON array: an object is refused with 400 before it could be echoed. An
  // unknown name, below, gets 500, the same status as a bound function that fails.
  EXPECT_EQ(call("Echo", "{}", token)->status, 400);
  EXPECT_EQ(call("runtime.LogWarning", R"(["from the page"])", token)->status, 200);
  EXPECT_EQ(call("Nope", "[]", token)->status, 500);
}

TEST_F(BrowserShellTest, AnswersOnlyTheTopPageOfItsOwnOrigin) {
  // What the browser sends with the page's own fetch() calls.
  const httplib::Headers fromPage = {{"Origin", origin()},
                                     {"Sec-Fetch-Site", "same-origin"},
                                     {"Sec-Fetch-Mode", "cors"},
                                     {"Sec-Fetch-Dest", "empty"}};
  // This is the accepted baseline: the rows below send the same token and body, so their 403 comes
  // from the headers.
  EXPECT_EQ(call("Echo", "[1]", token, fromPage)->status, 200);

  // A frame that learnt the token tries the bridge: as another origin, from
  // another site, or by sending its own frame (a form aimed at the bridge).
  const struct {
    const char* name;
    httplib::Headers headers;
  } frames[] = {
      {"cross-origin frame",
       {{"Origin", "http://127.0.0.1:1"},
        {"Sec-Fetch-Site", "same-site"},
        {"Sec-Fetch-Dest", "empty"}}},
      {"sandboxed frame", {{"Origin", "null"}, {"Sec-Fetch-Site", "cross-site"}}},
      {"other site", {{"Origin", origin()}, {"Sec-Fetch-Site", "cross-site"}}},
      {"form in a frame",
       {{"Origin", origin()}, {"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "iframe"}}},
      {"navigation", {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "document"}}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    auto r = call("Echo", "[1]", token, f.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
  }

  // The page and its files forbid being framed and holding frames, and show
  // images only from the page and its sources.
  httplib::Client client("127.0.0.1", port);
  // The missing file is in the list because a 404 reply must carry the same headers.
  for (const char* path : {"/", "/assets/app.js", "/missing.js"}) {
    auto page = client.Get(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
              "frame-ancestors 'none'; frame-src 'none'; child-src 'none'; img-src 'self' data: "
              "https://community.example https://heads.example")
        << path;
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY") << path;
  }
}

TEST_F(BrowserShellTest, RefusesALargeCallBodyWithoutHoldingIt) {
  const httplib::Headers withToken = {{"X-Orvane-Token", token}};
  // The peak never falls again, so a body that was held for a moment and then freed would still
  // show. Client and server share this process; the 256 MiB must therefore be generated piecemeal
  // as well, or the sender would raise the figure.
  const long before = test::PeakRssKiB();
  auto huge = test::PostGenerated(port, "/bridge/Echo", 256u << 20, withToken);
  ASSERT_TRUE(huge) << httplib::to_string(huge.error());
  EXPECT_EQ(huge->status, 413);
  if (test::kResidentMemoryIsMeaningful)
    EXPECT_LT(test::PeakRssKiB() - before, 32 * 1024) << "peak RSS grew by more than 32 MiB";
  // 1,048,577 bytes, one more than the limit.
  EXPECT_EQ(test::PostGenerated(port, "/bridge/Echo", (1 << 20) + 1, withToken)->status, 413);

  // A call of exactly 1 MiB is read and answered.
  const std::string atLimit = "[\"" + std::string((1 << 20) - 4, 'x') + "\"]";
  auto answered = call("Echo", atLimit, token);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
  EXPECT_EQ(answered->body, atLimit);
}

}  // namespace
}  // namespace orvane::shell
