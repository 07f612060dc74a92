/*
 * Checks how the news text is cut out of the site's page and what a fetch of it returns. The table
 * test hands page strings straight to ExtractNews, while the fixture serves a page from a real
 * HTTP server on a loopback port, so GetNews goes through the network. The last test fetches from
 * a port whose server has stopped and expects a problem in place of the news.
 */
#include "app/news.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <thread>

#include "support/eventually.hpp"

namespace orvane::app {
namespace {

TEST(News, ExtractTable) {
  const std::string site = "https://site.example";
  struct Case {
    const char* page;
    std::optional<const char*> news;  // none: a wrong response
  } cases[] = {
      {"<html><body><img src=\"images/a.png\"></body></html>",
       "<img src=\"https://site.example/images/a.png\">"},
      {"<body><img src='images/a.png'><img src=\"./images/b.png\"></body>",
       "<img src='images/a.png'><img src=\"./images/b.png\">"},
      {"<body>one</body><body>two</body>", "one</body><body>two"},
      {"<body></body>", ""},
      {"<body class=\"x\">hi</body>", std::nullopt},
      {"<BODY>hi</BODY>", std::nullopt},
      {"</body><body>", std::nullopt},
      {"<body>\nline\n</body>", "\nline\n"},
  };
  // The text runs from the first opening tag to the last closing one, so two bodies give
  // "one</body><body>two". An empty body is a success with empty text, not an error.
  for (const auto& c : cases) {
    const auto news = ExtractNews(c.page, site);
    if (c.news) {
      ASSERT_TRUE(news) << c.page << ": " << news.error().Message();
      EXPECT_EQ(*news, *c.news) << c.page;
    } else {
      ASSERT_FALSE(news) << c.page;
      EXPECT_TRUE(news.error().Message().starts_with("wrong response from the news server"));
    }
  }
}

class NewsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/news_test.php", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content("<html><body><p>Hello</p><img src=\"images/x.png\"></body></html>",
                      "text/html");
    });
    server.set_keep_alive_timeout(1);
    // The port is bound before the thread starts, so a request made before the accept loop runs
    // waits instead of being refused.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::jthread([this] { server.listen_after_bind(); });
  }
  void TearDown() override { server.stop(); }
  std::string site() const { return "http://127.0.0.1:" + std::to_string(port); }

  // The thread is declared after the server, so it is joined before the server is destroyed.
  httplib::Server server;
  int status = 200;
  int port = 0;
  std::jthread thread;
};

TEST_F(NewsServer, BodyOfTheRealPageEvenWithAnErrorStatus) {
  const nlohmann::json expected = {
      {"news", "<p>Hello</p><img src=\"" + site() + "/images/x.png\">"}};
  EXPECT_EQ(GetNews(Context::Background(), site()), expected);
  status = 500;
  EXPECT_EQ(GetNews(Context::Background(), site()), expected);
}

// The page words the problem itself; the network's own text is only for Details.
TEST(News, AnUnreachableSiteIsAProblemWithItsChain) {
  // A port that was served a moment ago: nothing listens there now.
  const int port = [] {
    httplib::Server gone;
    const int bound = gone.bind_to_any_port("127.0.0.1");
    std::jthread serving([&] { gone.listen_after_bind(); });
    // Stopping a server that is not running yet does nothing, and the join at the end of the
    // lambda would then hang.
    EXPECT_TRUE(test::Eventually([&] { return gone.is_running(); }));
    gone.stop();
    return bound;
  }();
  const auto news = GetNews(Context::Background(), "http://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(news.contains("problem")) << news.dump();
  EXPECT_FALSE(news.contains("news"));
  EXPECT_EQ(news["problem"]["code"], "news_unavailable");
  EXPECT_TRUE(
      news["problem"]["chain"][0].get<std::string>().starts_with("unable to fetch the news: "))
      << news.dump();
}

}  // namespace
}  // namespace orvane::app
