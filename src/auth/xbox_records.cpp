/*
 * Translates the sign-in chain's request and answer records to and from JSON. The request encoders
 * build a document key by key, finishing a nested "Properties" object first where there is one and
 * moving it in. The answer decoders list the keys they want on a json::Fields reader and return
 * its final result, so a failed read comes back as an error value.
 */
#include "auth/xbox_records.hpp"

#include "util/json_read.hpp"

namespace orvane::auth {

nlohmann::ordered_json ToJSON(const XboxUserTokenRequest& r) {
  nlohmann::ordered_json properties;
  // ordered_json keeps keys in the order of insertion, so reordering these assignments reorders
  // the text that is sent.
  properties["AuthMethod"] = r.Properties.AuthMethod;
  properties["SiteName"] = r.Properties.SiteName;
  properties["RpsTicket"] = r.Properties.RpsTicket;
  nlohmann::ordered_json j;
  j["Properties"] = std::move(properties);
  j["RelyingParty"] = r.RelyingParty;
  j["TokenType"] = r.TokenType;
  return j;
}

nlohmann::ordered_json ToJSON(const XstsTokenRequest& r) {
  nlohmann::ordered_json properties;
  properties["SandboxId"] = r.Properties.SandboxId;
  // The list becomes a JSON array, even for a single token.
  properties["UserTokens"] = r.Properties.UserTokens;
  nlohmann::ordered_json j;
  j["Properties"] = std::move(properties);
  j["RelyingParty"] = r.RelyingParty;
  j["TokenType"] = r.TokenType;
  return j;
}

nlohmann::ordered_json ToJSON(const GameLoginRequest& r) {
  nlohmann::ordered_json j;
  j["identityToken"] = r.IdentityToken;
  return j;
}

Result<> ReadJSON(const nlohmann::json& j, XboxUserHash& r) {
  return json::Fields(j, "xui").Optional("uhs", r.Uhs).Done();
}

Result<> ReadJSON(const nlohmann::json& j, XboxDisplayClaims& r) {
  return json::Fields(j, "DisplayClaims").Optional("xui", r.Xui).Done();
}

Result<> ReadJSON(const nlohmann::json& j, XboxUserTokenResponse& r) {
  return json::Fields(j, "answer")
      .Optional("DisplayClaims", r.DisplayClaims)
      .Optional("IssueInstant", r.IssueInstant)
      .Optional("NotAfter", r.NotAfter)
      .Optional("Token", r.Token)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, XstsTokenResponse& r) {
  return json::Fields(j, "answer").Optional("Token", r.Token).Done();
}

Result<> ReadJSON(const nlohmann::json& j, GameLoginResponse& r) {
  // Without expires_in, a fresh record keeps ExpiresIn at 0.
  return json::Fields(j, "answer")
      .Optional("username", r.Username)
      .Optional("access_token", r.AccessToken)
      .Optional("token_type", r.TokenType)
      .Optional("expires_in", r.ExpiresIn)
      .Done();
}

}  // namespace orvane::auth
