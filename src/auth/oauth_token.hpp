// The Microsoft OAuth 2.0 token record as stored in the session.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"

namespace orvane::auth {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

struct OAuthToken {
  std::string AccessToken;
  std::string TokenType;
  std::string RefreshToken;
  std::optional<Instant> Expiry;  // none: the zero instant, no expiry known

  bool operator==(const OAuthToken&) const = default;
};

// RFC 3339 with fractional seconds; the zero instant is "0001-01-01T00:00:00Z".
std::string FormatRFC3339(const std::optional<Instant>& instant);
Result<std::optional<Instant>> ParseRFC3339(std::string_view text);
// Parses `text` into `instant`; an empty text (no such member) leaves it.
Result<> AssignRFC3339(std::string_view text, std::optional<Instant>& instant);

// Usable: an access token, and no expiry or one at least 10 seconds ahead.
bool TokenUsable(const std::optional<OAuthToken>& token, Instant now);
bool TokenUsable(const std::optional<OAuthToken>& token);

nlohmann::ordered_json ToJSON(const OAuthToken& token);
Result<> ReadJSON(const nlohmann::json& j, OAuthToken& token);

}  // namespace orvane::auth
