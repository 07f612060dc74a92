/*
 * Fills an HTTP response with a small self-contained HTML page and the headers that restrict how a
 * browser treats it.
 */
#include "auth/redirect_page.hpp"

#include <fmt/format.h>

namespace orvane::auth {

void SetRedirectPage(httplib::Response& response, std::string_view heading, std::string_view text) {
  // Inline styles are the one thing allowed, because the body tag below carries its own.
  response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  response.set_header("Cache-Control", "no-store");
  response.set_header("Referrer-Policy", "no-referrer");
  // Both texts are inserted without HTML escaping.
  response.set_content(
      fmt::format(
          "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>{0}</title>"
          "<body style=\"font-family:sans-serif;background:#171614;color:#eee;text-align:center;"
          "padding-top:20vh\"><h1>{0}</h1><p>{1}</p></body></html>",
          heading, text),
      "text/html; charset=utf-8");
}

}  // namespace orvane::auth
