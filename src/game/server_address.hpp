// The game server a modpack names, as the sync service sends it
// ("host:port"). It reaches the game's command line, so only a plain host
// name or IPv4 address and a port in 1..65535 are taken.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::game {

struct ServerAddress {
  std::string Host;
  int Port = 0;

  std::string Text() const { return Host + ":" + std::to_string(Port); }
  bool operator==(const ServerAddress&) const = default;
};

// "host:port"; the error says what is wrong with the text.
Result<ServerAddress> ParseServerAddress(std::string_view text);

}  // namespace orvane::game
