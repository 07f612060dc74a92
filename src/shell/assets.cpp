/*
 * Finds the page's embedded files by request path, names their media type by extension, and builds
 * the Content-Security-Policy text sent with them. PagePolicy reduces each configured image
 * address to its origin and appends it to the img-src list. The functions keep no changing state
 * between calls, so request threads can share them.
 */
#include "shell/assets.hpp"

#include <array>
#include <utility>

#include "shell/shell.hpp"
#include "util/log.hpp"

namespace orvane::shell {

namespace {
// Scheme, host and port: anything else would change what the policy says.
bool fitsInPolicy(std::string_view origin) {
  // A space or a semicolon would end the source or begin another directive, hence a list of
  // allowed characters. An empty origin passes this test.
  return origin.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789.-:/[]") == std::string_view::npos;
}
}  // namespace

std::string PagePolicy(const std::vector<std::string>& imageSources) {
  // img-src has to stay the last directive, because data: and the origins are appended to the end
  // of the string.
  std::string policy = "frame-ancestors 'none'; frame-src 'none'; child-src 'none'; img-src 'self'";
  // Inline images (a modpack logo the sync service sends as a data: address)
  // reach no host.
  policy += " data:";
  for (const auto& address : imageSources) {
    if (address.empty()) continue;
    const std::string origin = OriginOf(address);
    if (!IsWebAddress(address) || !fitsInPolicy(origin)) {
      log::Warning("not showing images from {:?}: not a web address", address);
      continue;
    }
    policy += " " + origin;
  }
  return policy;
}

const Asset* FindAsset(std::span<const Asset> assets, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : assets) {
    // Points into the caller's array, so it is valid only as long as that array.
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::string_view ContentType(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [ext, type] : types) {
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

}  // namespace orvane::shell
