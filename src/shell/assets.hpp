// The page's files, compiled into the executable.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The policy sent with every file of the page. No one may frame the page and
// the page may hold no frame, so nothing but the page's own top frame reaches
// the bridge; images come only from the page itself and from the origins of
// `imageSources` (the community site, the avatar service), so news markup
// or a modpack's logo cannot make the page call other hosts. The page's own
// meta policy says the same for what a header cannot. Addresses that are not
// web addresses, or whose origin a policy could not hold, are left out.
std::string PagePolicy(const std::vector<std::string>& imageSources);

}  // namespace orvane::shell
