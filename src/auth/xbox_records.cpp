#include "auth/xbox_records.hpp"

namespace orvane::auth {

namespace {
// Missing and null keys leave the field as it was.
template <class T>
void field(const nlohmann::json& j, const char* key, T& out) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object", &j);
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  it->get_to(out);
}
}  // namespace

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

void from_json(const nlohmann::json& j, xbltXui& r) {
  field(j, "uhs", r.Uhs);
}

void from_json(const nlohmann::json& j, xbltClaims& r) {
  field(j, "xui", r.Xui);
}

void from_json(const nlohmann::json& j, xbltResponse& r) {
  field(j, "DisplayClaims", r.DisplayClaims);
  field(j, "IssueInstant", r.IssueInstant);
  field(j, "NotAfter", r.NotAfter);
  field(j, "Token", r.Token);
}

void from_json(const nlohmann::json& j, xstsResponse& r) {
  field(j, "Token", r.Token);
}

void from_json(const nlohmann::json& j, xboxResponse& r) {
  field(j, "username", r.Username);
  field(j, "access_token", r.AccessToken);
  field(j, "token_type", r.TokenType);
  field(j, "expires_in", r.ExpiresIn);
}

}  // namespace orvane::auth
