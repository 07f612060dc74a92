// The game server a modpack names, as the sync service sends it: a host name
// or IPv4 address, or an IPv6 address in brackets, each with an optional
// ":port" (25565 when none is given). It reaches the game's command line, so
// nothing else is taken: no leading "-", no spaces or control characters.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::game {

inline constexpr int kDefaultServerPort = 25565;

struct ServerAddress {
  std::string Host;  // an IPv6 address without its brackets
  int Port = 0;

  // "host:port", the IPv6 form in brackets, as the game's quick play reads it.
  std::string Text() const;
  bool operator==(const ServerAddress&) const = default;
};

// The error says what is wrong with the text.
Result<ServerAddress> ParseServerAddress(std::string_view text);

}  // namespace orvane::game
