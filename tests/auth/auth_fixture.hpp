// A stand-in for the web view during a sign-in: plain HTTP requests that do
// not follow redirects, and the steps a player takes on the consent page.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>

#include "platform/loopback_socket.hpp"

namespace orvane::auth::testing {

struct Page {
  int status = 0;  // 0: no answer (connection refused, time limit)
  std::string location;
  std::string body;
};

inline std::pair<std::string, std::string> SplitURL(const std::string& url) {
  const auto scheme = url.find("://");
  const auto path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (path == std::string::npos) return {url, "/"};
  return {url.substr(0, path), url.substr(path)};
}

inline std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The query parameters of an address (the first value of each).
inline std::map<std::string, std::string> QueryOf(const std::string& url) {
  std::map<std::string, std::string> params;
  const auto q = url.find('?');
  if (q == std::string::npos) return params;
  std::string rest = url.substr(q + 1);
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('&', start);
    if (end == std::string::npos) end = rest.size();
    const std::string pair = rest.substr(start, end - start);
    const auto eq = pair.find('=');
    const std::string key = PercentDecode(pair.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
    if (!key.empty()) params.emplace(key, value);
    start = end + 1;
  }
  return params;
}

inline httplib::Client client(const std::string& base) {
  httplib::Client c(base);
  c.set_connection_timeout(std::chrono::seconds(10));
  c.set_read_timeout(std::chrono::seconds(60));
  c.set_follow_location(false);
  return c;
}

inline Page Fetch(const std::string& url) {
  auto [base, path] = SplitURL(url);
  auto c = client(base);
  auto res = c.Get(path);
  if (!res) return {};
  return {res->status, res->get_header_value("Location"), res->body};
}

inline Page PostForm(const std::string& url, const httplib::Params& form) {
  auto [base, path] = SplitURL(url);
  auto c = client(base);
  auto res = c.Post(path, form);
  if (!res) return {};
  return {res->status, res->get_header_value("Location"), res->body};
}

// What a player does with the sign-in page: opens it, presses a button on the
// consent form and is sent on. Returns the redirect the identity platform
// gives (the address of the launcher's listener), or an empty page. `player`
// picks the demo world's account ("1": the second one).
inline Page Consent(const std::string& authURL, const std::string& decision = "allow",
                    const std::string& player = "0") {
  Page page = Fetch(authURL);
  if (page.status != 200) return page;
  std::smatch form;
  if (!std::regex_search(page.body, form, std::regex(R"re(name="form" value="([^"]+)")re")))
    return {};
  return PostForm(SplitURL(authURL).first + "/consumers/oauth2/v2.0/authorize",
                  {{"form", form[1].str()}, {"decision", decision}, {"player", player}});
}

using platform::AcceptsConnections;

// Waits until `condition` holds or `limit` has passed, checking every 20 ms.
template <class F>
bool Eventually(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace orvane::auth::testing
