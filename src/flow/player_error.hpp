// Errors as the page shows them: a code that the page turns into a message
// with a next step, and the technical chain behind "Details". The codes are
// chosen here only; the page holds their texts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace orvane::flow {

namespace ErrorCode {
// The sync service did not answer: it may be down or restarting.
inline constexpr const char* ServiceUnreachable = "service_unreachable";
// A download could not connect or broke off.
inline constexpr const char* Network = "network";
// A download host answered with an error status.
inline constexpr const char* ServerError = "server_error";
inline constexpr const char* Unknown = "unknown";
}  // namespace ErrorCode

struct PlayerError {
  std::string Code;
  std::vector<std::string> Chain;  // the error's texts, outermost first

  bool operator==(const PlayerError&) const = default;
};

PlayerError ForPlayer(const Error& error);

void to_json(nlohmann::json& j, const PlayerError& e);

}  // namespace orvane::flow
