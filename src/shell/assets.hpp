// The page's files, compiled into the executable.
#pragma once

#include <span>
#include <string_view>

namespace orvane::shell {

struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-3f2a.js"
  std::string_view data;
};

// Defined by the generated source of the executable's asset library.
std::span<const Asset> EmbeddedAssets();

// The file for a request path; "/" is "/index.html". Nothing when unknown.
const Asset* FindAsset(std::span<const Asset> assets, std::string_view path);
std::string_view ContentType(std::string_view path);

// Sent with every file of the page: no one may frame the page and the page
// may hold no frame, so nothing but the page's own top frame reaches the
// bridge. The page's own meta policy says the same for what a header cannot.
inline constexpr std::string_view kFramePolicy =
    "frame-ancestors 'none'; frame-src 'none'; child-src 'none'";

}  // namespace orvane::shell
