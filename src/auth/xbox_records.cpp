#include "auth/xbox_records.hpp"

#include "util/json_read.hpp"

namespace orvane::auth {

nlohmann::ordered_json ToJSON(const xbltRequest& r) {
  nlohmann::ordered_json properties;
  properties["AuthMethod"] = r.Properties.AuthMethod;
  properties["SiteName"] = r.Properties.SiteName;
  properties["RpsTicket"] = r.Properties.RpsTicket;
  nlohmann::ordered_json j;
  j["Properties"] = std::move(properties);
  j["RelyingParty"] = r.RelyingParty;
  j["TokenType"] = r.TokenType;
  return j;
}

nlohmann::ordered_json ToJSON(const xstsRequest& r) {
  nlohmann::ordered_json properties;
  properties["SandboxId"] = r.Properties.SandboxId;
  properties["UserTokens"] = r.Properties.UserTokens;
  nlohmann::ordered_json j;
  j["Properties"] = std::move(properties);
  j["RelyingParty"] = r.RelyingParty;
  j["TokenType"] = r.TokenType;
  return j;
}

nlohmann::ordered_json ToJSON(const xboxRequest& r) {
  nlohmann::ordered_json j;
  j["identityToken"] = r.IdentityToken;
  return j;
}

Result<> ReadJSON(const nlohmann::json& j, xbltXui& r) {
  return json::Fields(j, "xui").Optional("uhs", r.Uhs).Done();
}

Result<> ReadJSON(const nlohmann::json& j, xbltClaims& r) {
  return json::Fields(j, "DisplayClaims").Optional("xui", r.Xui).Done();
}

Result<> ReadJSON(const nlohmann::json& j, xbltResponse& r) {
  return json::Fields(j, "answer")
      .Optional("DisplayClaims", r.DisplayClaims)
      .Optional("IssueInstant", r.IssueInstant)
      .Optional("NotAfter", r.NotAfter)
      .Optional("Token", r.Token)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, xstsResponse& r) {
  return json::Fields(j, "answer").Optional("Token", r.Token).Done();
}

Result<> ReadJSON(const nlohmann::json& j, xboxResponse& r) {
  return json::Fields(j, "answer")
      .Optional("username", r.Username)
      .Optional("access_token", r.AccessToken)
      .Optional("token_type", r.TokenType)
      .Optional("expires_in", r.ExpiresIn)
      .Done();
}

}  // namespace orvane::auth
