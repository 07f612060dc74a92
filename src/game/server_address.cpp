/*
 * Splits "host:port" at the last colon and accepts it only if both halves pass strict checks;
 * nothing is trimmed or repaired.
 */
#include "game/server_address.hpp"

#include <charconv>

namespace orvane::game {

namespace {
// Plain ASCII ranges, so the locale cannot let other letters through.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Dot-separated labels of letters, digits and inner hyphens (which also
// covers dotted IPv4 addresses).
bool isHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    // Without another dot find returns npos, which min turns into the end of the text. "a..b" and
    // "a." both produce an empty label and fail.
    const auto end = std::min(host.find('.', start), host.size());
    const auto label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63) return false;
    if (!isAlnum(label.front()) || !isAlnum(label.back())) return false;
    for (char c : label)
      if (!isAlnum(c) && c != '-') return false;
    if (end == host.size()) return true;
    start = end + 1;
  }
}
}  // namespace

Result<ServerAddress> ParseServerAddress(std::string_view text) {
  // Any earlier colon stays in the host, where isHostName refuses it, so IPv6 addresses are not
  // taken.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return Fail("no port");
  const auto host = text.substr(0, colon);
  const auto port = text.substr(colon + 1);
  if (!isHostName(host)) return Fail("{:?} is not a host name or IPv4 address", host);
  int number = 0;
  // from_chars stops at the first character it cannot use: "80a" leaves `end` short of the text's
  // end, "-1" parses but falls below 1, and a number too big for int sets `ec`.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 1 ||
      number > 65535)
    return Fail("{:?} is not a port in 1..65535", port);
  return ServerAddress{std::string(host), number};
}

}  // namespace orvane::game
