/*
 * Serves one fixed news page and its picture over HTTP on a free loopback port. The constructor
 * registers the routes, binds the port and only then starts the thread that answers requests, so
 * Port() is valid as soon as the object exists. The destructor stops the server and waits for that
 * thread.
 */
#include "website/website.hpp"

#include <stdexcept>

namespace orvane::devworld {

namespace {
constexpr const char* kNewsPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>News</title></head>
<body>
<div class="news_block">
  <div class="news_block_image"><img src="images/season3.svg" alt="Season 3"></div>
  <div class="news_block_content">
    <div class="news_block_header"><span class="news_block_title">Season 3 opens this Friday</span></div>
    <div class="news_block_text"><p>The new map is generated, the spawn is built and the modpacks are updated.
      Sign in, pick a modpack and press Play.</p></div>
    <div class="news_block_footer"><span class="news_block_date">12 December</span></div>
  </div>
</div>
<div class="news_block">
  <div class="news_block_content">
    <div class="news_block_header"><span class="news_block_title">Launcher 0.1.86</span></div>
    <div class="news_block_text"><ul><li>Faster file checks</li><li>A clearer download panel</li>
      <li>News right on the landing screen</li></ul></div>
    <div class="news_block_footer"><span class="news_block_date">1 December</span></div>
  </div>
</div>
</body></html>
)";

// The svg delimiter is needed because the text contains a closing parenthesis followed by a quote,
// in url(#g)", which would end a plain raw string.
constexpr const char* kSeasonImage =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="200">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#ff7a59"/><stop offset="1" stop-color="#6a3093"/></linearGradient></defs>
<rect width="640" height="200" rx="16" fill="url(#g)"/>
<text x="320" y="115" font-family="sans-serif" font-size="48" fill="#fff" text-anchor="middle">Season 3</text>
</svg>
)svg";
}  // namespace

Website::Website() {
  server_.Get("/news_test.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kNewsPage, "text/html; charset=utf-8");
  });
  // The page refers to images/season3.svg relative to its own address, so this path must change
  // together with the img tag.
  server_.Get("/images/season3.svg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kSeasonImage, "image/svg+xml");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  // Throwing here is possible without cleanup because the thread has not started yet.
  if (port_ <= 0) throw std::runtime_error("the demo website cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

Website::~Website() {
  server_.stop();
  // Destroying a std::thread that is still joinable would terminate the program.
  thread_.join();
}

}  // namespace orvane::devworld
