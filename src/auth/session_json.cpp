#include "auth/session.hpp"

namespace orvane::auth {

nlohmann::ordered_json ProfileJSON(const Profile& profile) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!profile.ID.empty()) j["id"] = profile.ID;
  if (!profile.Name.empty()) j["name"] = profile.Name;
  if (!profile.AccessToken.empty()) j["access_token"] = profile.AccessToken;
  if (profile.MSToken) j["ms_token"] = ToJSON(*profile.MSToken);
  return j;
}

Result<Profile> ProfileFromJSON(const nlohmann::json& j) {
  if (!j.is_object()) return Fail("profile is not an object");
  Profile profile;
  for (auto [key, field] : {std::pair{"id", &profile.ID}, std::pair{"name", &profile.Name},
                            std::pair{"access_token", &profile.AccessToken}}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) return Fail("profile field \"{}\" is not a text", key);
    *field = it->get<std::string>();
  }
  if (auto it = j.find("ms_token"); it != j.end() && !it->is_null()) {
    auto token = OAuthTokenFromJSON(*it);
    if (!token) return Fail(token.error());
    profile.MSToken = *token;
  }
  return profile;
}

std::string EncodeSessionFile(const SessionData& data) {
  nlohmann::ordered_json j;
  j["profile"] = ProfileJSON(data.profile);
  j["last_error"] = nullptr;
  j["first_run"] = data.FirstRun;
  return j.dump() + "\n";
}

Result<SessionData> DecodeSessionFile(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return Fail("invalid JSON");
  if (!j.is_object()) return Fail("session is not a JSON object");
  SessionData data;
  if (auto it = j.find("profile"); it != j.end() && !it->is_null()) {
    auto profile = ProfileFromJSON(*it);
    if (!profile) return Fail(profile.error());
    data.profile = *profile;
  }
  if (auto it = j.find("first_run"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) return Fail("\"first_run\" is not a boolean");
    data.FirstRun = it->get<bool>();
  }
  // "last_error" lives only in memory; whatever the file holds is ignored.
  return data;
}

}  // namespace orvane::auth
