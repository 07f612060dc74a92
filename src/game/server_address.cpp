/*
 * Parses the text of a game server's address into host and port, and writes it back. The first
 * character decides the path: a bracket leads to the IPv6 check, anything else to the host name
 * check. Both accept only a small set of characters, and a port, when given, is parsed last.
 */
#include "game/server_address.hpp"

#include <charconv>
#include <optional>

#include "util/ipv4.hpp"

namespace orvane::game {

namespace {
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c);
}

bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Dot-separated labels of letters, digits and inner hyphens (which also
// covers dotted IPv4 addresses).
bool isHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    // Capping npos at the size lets the last label end the loop: in "a.b" the labels end at 1 and
    // 3, and 3 is the size.
    const auto end = std::min(host.find('.', start), host.size());
    const auto label = host.substr(start, end - start);
    // The empty check refuses "a..b" and a trailing dot.
    if (label.empty() || label.size() > 63) return false;
    if (!isAlnum(label.front()) || !isAlnum(label.back())) return false;
    for (char c : label)
      if (!isAlnum(c) && c != '-') return false;
    if (end == host.size()) return true;
    start = end + 1;
  }
}

// The text forms of RFC 4291: groups of 1 to 4 hexadecimal digits, one "::"
// standing for a run of zero groups, the last 32 bits possibly as IPv4.
bool isIPv6(std::string_view text) {
  int groups = 0;
  bool compressed = false;
  std::size_t at = 0;
  if (text.starts_with("::")) {
    compressed = true;
    at = 2;
  }
  while (at < text.size()) {
    const auto end = std::min(text.find(':', at), text.size());
    const auto group = text.substr(at, end - at);
    if (end == text.size() && group.find('.') != std::string_view::npos) {
      if (!ParseIPv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
      if (!isHexDigit(c)) return false;
    ++groups;
    if (end == text.size()) break;
    // This also keeps the read of text[end + 1] below inside the text.
    if (end + 1 == text.size()) return false;  // a lone ":" at the end
    if (text[end + 1] == ':') {
      if (compressed) return false;
      compressed = true;
      at = end + 2;
    } else {
      at = end + 1;
    }
  }
  // "::" must stand for at least one group, so at most seven may be written beside it; without it
  // exactly eight are needed.
  return compressed ? groups < 8 : groups == 8;
}

Result<int> parsePort(std::string_view port) {
  int number = 0;
  // Parsing stops at the first character that is no digit, so the end check refuses "80x"; "-1"
  // does parse, and the range check refuses it.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 1 ||
      number > 65535)
    return Fail("{:?} is not a port in 1..65535", port);
  return number;
}
}  // namespace

std::string ServerAddress::Text() const {
  const std::string port = ":" + std::to_string(Port);
  if (Host.find(':') != std::string::npos) return "[" + Host + "]" + port;
  return Host + port;
}

Result<ServerAddress> ParseServerAddress(std::string_view text) {
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return Fail("{:?} has no closing bracket", text);
    // For "[::1]:25566" the bracket closes at 4, so the host is the 3 characters "::1" and rest is
    // ":25566".
    host = text.substr(1, close - 1);
    const auto rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return Fail("{:?} follows the IPv6 address", rest);
      port = rest.substr(1);
    }
    if (!isIPv6(host)) return Fail("{:?} is not an IPv6 address", host);
  } else {
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
      if (text.find(':', colon + 1) != std::string_view::npos)
        return Fail("{:?}: an IPv6 address needs brackets", text);
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!isHostName(host)) return Fail("{:?} is not a host name or IPv4 address", host);
  }
  int number = kDefaultServerPort;
  // "host:" sets an empty port, which fails here, while plain "host" keeps the default.
  if (port) {
    auto parsed = parsePort(*port);
    if (!parsed) return Fail(parsed.error());
    number = *parsed;
  }
  return ServerAddress{std::string(host), number};
}

}  // namespace orvane::game
