// An error as the page shows it: a code that the page turns into a message
// with a next step, and the technical chain behind "Details". A plain record,
// so that any layer's page records can carry one; flow/player_error.hpp
// chooses the codes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvane {

struct PlayerError {
  std::string Code;
  std::vector<std::string> Chain;  // the error's texts, outermost first

  bool operator==(const PlayerError&) const = default;
};

inline void to_json(nlohmann::json& j, const PlayerError& e) {
  j = {{"code", e.Code}, {"chain", e.Chain}};
}

}  // namespace orvane
