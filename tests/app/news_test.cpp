/*
 * Checks how a news page becomes the fragment the launcher shows. A table feeds pages straight to
 * ExtractNews, a local HTTP server then serves one to GetNews, and a closed port shows what a
 * failed request gives. Failures come back as HTML text too, so the tests compare strings and look
 * for no error value.
 */
#include "app/news.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace orvane::app {
namespace {

TEST(News, ExtractTable) {
  // The news runs from the first opening body tag to the last closing one, so two bodies keep the
  // tags between them. Only a lower-case body tag without attributes counts, and only a
  // double-quoted src that starts with images/ gets the site in front.
  const std::string site = "https://site.example";
  struct Case {
    const char* page;
    const char* news;
  } cases[] = {
      {"<html><body><img src=\"images/a.png\"></body></html>",
       "<img src=\"https://site.example/images/a.png\">"},
      {"<body><img src='images/a.png'><img src=\"./images/b.png\"></body>",
       "<img src='images/a.png'><img src=\"./images/b.png\">"},
      {"<body>one</body><body>two</body>", "one</body><body>two"},
      {"<body></body>", ""},
      {"<body class=\"x\">hi</body>", "<h1>Error</h1><p>Wrong response from the news server</p>"},
      {"<BODY>hi</BODY>", "<h1>Error</h1><p>Wrong response from the news server</p>"},
      {"</body><body>", "<h1>Error</h1><p>Wrong response from the news server</p>"},
      {"<body>\nline\n</body>", "\nline\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractNews(c.page, site), c.news) << c.page;
}

class NewsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/news_test.php", [this](const httplib::Request&, httplib::Response& res) {
      // Read at each request, so a test can change the answer between two calls.
      res.status = status;
      res.set_content("<html><body><p>Hello</p><img src=\"images/x.png\"></body></html>",
                      "text/html");
    });
    // An idle kept-alive connection is dropped after one second, so it does not hold up the end of
    // a test for long.
    server.set_keep_alive_timeout(1);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::jthread([this] { server.listen_after_bind(); });
  }
  // Stopping ends listen_after_bind, so the jthread, declared after the server and destroyed
  // before it, can join.
  void TearDown() override { server.stop(); }
  std::string site() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server server;
  int status = 200;
  int port = 0;
  std::jthread thread;
};

TEST_F(NewsServer, BodyOfTheRealPageEvenWithAnErrorStatus) {
  const std::string expected = "<p>Hello</p><img src=\"" + site() + "/images/x.png\">";
  EXPECT_EQ(GetNews(Context::Background(), site()), expected);
  status = 500;
  EXPECT_EQ(GetNews(Context::Background(), site()), expected);
}

TEST(News, UnreachableSiteGivesAnEscapedErrorFragment) {
  // A port that was free a moment ago: nothing listens there.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // reads it back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  const int port = ntohs(addr.sin_port);
  // The tag in the path would show up raw if the error text repeated the address without escaping
  // it.
  const auto news =
      GetNews(Context::Background(), "http://127.0.0.1:" + std::to_string(port) + "/<x>");
  EXPECT_TRUE(news.starts_with("<h1>Error</h1><p>")) << news;
  EXPECT_EQ(news.find("<x>"), std::string::npos) << news;
}

}  // namespace
}  // namespace orvane::app
