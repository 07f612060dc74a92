// What the game launch reads about the signed-in player.
#pragma once

#include <string>

namespace orvane::game {

class PlayerCredential {
 public:
  virtual ~PlayerCredential() = default;
  virtual std::string AccessToken() const = 0;
  virtual std::string ID() const = 0;
  virtual std::string Name() const = 0;
  // The Xbox user id; empty when the sign-in did not learn it.
  virtual std::string Xuid() const { return {}; }
};

}  // namespace orvane::game
