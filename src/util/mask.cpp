/*
 * Blanks secrets in text: a whole secret becomes a fixed mask, and a URL's query is copied pair by
 * pair with only the named values replaced.
 */
#include "util/mask.hpp"

#include <algorithm>

namespace orvane {

std::string MaskSecret(std::string_view secret) {
  return secret.empty() ? std::string() : std::string(kSecretMask);
}

std::string MaskQueryValues(std::string_view url, std::initializer_list<std::string_view> names) {
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  // Without a '#', find gives npos and min turns it into the length, so the fragment copied at the
  // end is empty.
  const std::size_t fragment = std::min(url.find('#', query), url.size());
  std::string out(url.substr(0, query + 1));
  std::size_t start = query + 1;
  while (start <= fragment) {
    std::size_t end = url.find('&', start);
    if (end == std::string_view::npos || end > fragment) end = fragment;
    const auto pair = url.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // With no '=', equals is npos and the name is the whole pair, which is then copied as it
    // stands.
    const auto name = pair.substr(0, equals);
    const bool secret = std::find(names.begin(), names.end(), name) != names.end();
    if (secret && equals != std::string_view::npos) {
      out.append(pair.substr(0, equals + 1)).append(kSecretMask);
    } else {
      out.append(pair);
    }
    if (end == fragment) break;
    out += '&';
    start = end + 1;
  }
  out.append(url.substr(fragment));
  return out;
}

}  // namespace orvane
