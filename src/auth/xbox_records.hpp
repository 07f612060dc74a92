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

struct xbltProperties {
  std::string AuthMethod;
  std::string SiteName;
  std::string RpsTicket;
};

struct xbltRequest {
  xbltProperties Properties;
  std::string RelyingParty;
  std::string TokenType;
};

struct xbltXui {
  std::string Uhs;
};

struct xbltClaims {
  std::vector<xbltXui> Xui;
};

struct xbltResponse {
  xbltClaims DisplayClaims;
  std::string IssueInstant;
  std::string NotAfter;
  std::string Token;
};

struct xstsProperties {
  std::string SandboxId;
  std::vector<std::string> UserTokens;
};

struct xstsRequest {
  xstsProperties Properties;
  std::string RelyingParty;
  std::string TokenType;
};

struct xstsResponse {
  std::string Token;
};

struct xboxRequest {
  std::string IdentityToken;
};

struct xboxResponse {
  std::string Username;
  std::string AccessToken;
  std::string TokenType;
  std::int64_t ExpiresIn = 0;
};

// Request encodings, keys in the order the services document them.
nlohmann::ordered_json ToJSON(const xbltRequest& r);
nlohmann::ordered_json ToJSON(const xstsRequest& r);
nlohmann::ordered_json ToJSON(const xboxRequest& r);

// Answer decodings.
Result<> ReadJSON(const nlohmann::json& j, xbltXui& r);
Result<> ReadJSON(const nlohmann::json& j, xbltClaims& r);
Result<> ReadJSON(const nlohmann::json& j, xbltResponse& r);
Result<> ReadJSON(const nlohmann::json& j, xstsResponse& r);
Result<> ReadJSON(const nlohmann::json& j, xboxResponse& r);

}  // namespace orvane::auth
