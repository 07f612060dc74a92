// The request and answer records of the Xbox Live, XSTS and game-services
// calls. Requests are encoded with their keys in the services' order; answers
// ignore unknown keys and leave missing ones empty.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace orvane::auth {

struct XboxUserTokenProperties {
  std::string AuthMethod;
  std::string SiteName;
  std::string RpsTicket;
};

struct XboxUserTokenRequest {
  XboxUserTokenProperties Properties;
  std::string RelyingParty;
  std::string TokenType;
};

struct XboxUserHash {
  std::string Uhs;
};

struct XboxDisplayClaims {
  std::vector<XboxUserHash> Xui;
};

struct XboxUserTokenResponse {
  XboxDisplayClaims DisplayClaims;
  std::string IssueInstant;
  std::string NotAfter;
  std::string Token;
};

struct XstsTokenProperties {
  std::string SandboxId;
  std::vector<std::string> UserTokens;
};

struct XstsTokenRequest {
  XstsTokenProperties Properties;
  std::string RelyingParty;
  std::string TokenType;
};

struct XstsTokenResponse {
  std::string Token;
};

struct GameLoginRequest {
  std::string IdentityToken;
};

struct GameLoginResponse {
  std::string Username;
  std::string AccessToken;
  std::string TokenType;
  std::int64_t ExpiresIn = 0;
};

// Request encodings, keys in the order the services document them.
nlohmann::ordered_json ToJSON(const XboxUserTokenRequest& r);
nlohmann::ordered_json ToJSON(const XstsTokenRequest& r);
nlohmann::ordered_json ToJSON(const GameLoginRequest& r);

// Answer decodings.
Result<> ReadJSON(const nlohmann::json& j, XboxUserHash& r);
Result<> ReadJSON(const nlohmann::json& j, XboxDisplayClaims& r);
Result<> ReadJSON(const nlohmann::json& j, XboxUserTokenResponse& r);
Result<> ReadJSON(const nlohmann::json& j, XstsTokenResponse& r);
Result<> ReadJSON(const nlohmann::json& j, GameLoginResponse& r);

}  // namespace orvane::auth
