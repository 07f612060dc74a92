#include "website/website.hpp"

#include <stdexcept>

namespace orvane::devworld {

namespace {
constexpr const char* kNewsPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>News</title></head>
<body>
<article>
  <h2>Season 3 opens this Friday</h2>
  <img src="images/season3.svg" alt="Season 3">
  <p>The new map is generated, the spawn is built and the modpacks are updated.
     Sign in, pick <b>Brindmoor Classic</b> or <b>Brindmoor Fabric</b> and press Play.</p>
</article>
<article>
  <h2>Launcher 0.1.86</h2>
  <p>Faster file checks, a clearer download panel and news right on the landing screen.</p>
</article>
</body></html>
)";

constexpr const char* kSeasonImage =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="200">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#ff7a59"/><stop offset="1" stop-color="#6a3093"/></linearGradient></defs>
<rect width="640" height="200" rx="16" fill="url(#g)"/>
<text x="320" y="115" font-family="sans-serif" font-size="48" fill="#fff" text-anchor="middle">Season 3</text>
</svg>
)svg";
}  // namespace

Website::Website(int port) {
  server_.Get("/news_test.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kNewsPage, "text/html; charset=utf-8");
  });
  server_.Get("/images/season3.svg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kSeasonImage, "image/svg+xml");
  });
  port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                    : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("the demo website cannot listen on its port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

Website::~Website() {
  server_.stop();
  thread_.join();
}

}  // namespace orvane::devworld
