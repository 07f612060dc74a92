/*
 * Translates the session record and the profile inside it to and from JSON. EncodeSessionFile and
 * DecodeSessionFile handle the outer object and leave the account to ProfileJSON and ReadJSON.
 * Empty profile members are left out when writing and every member is optional when reading, so a
 * signed-out session is stored with an empty profile object.
 */
#include "auth/session.hpp"
#include "util/json_read.hpp"

namespace orvane::auth {

nlohmann::ordered_json ProfileJSON(const Profile& profile) {
  // Set to an object explicitly: a default value is null, and an empty profile would then be
  // written as null instead of {}.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!profile.ID.empty()) j["id"] = profile.ID;
  if (!profile.Name.empty()) j["name"] = profile.Name;
  if (!profile.AccessToken.empty()) j["access_token"] = profile.AccessToken;
  if (profile.AccessTokenExpiry)
    j["access_token_expiry"] = FormatRFC3339(profile.AccessTokenExpiry);
  if (profile.MSToken) j["ms_token"] = ToJSON(*profile.MSToken);
  return j;
}

Result<> ReadJSON(const nlohmann::json& j, Profile& profile) {
  std::string expiry;
  auto read = json::Fields(j, "profile")
                  .Optional("id", profile.ID)
                  .Optional("name", profile.Name)
                  .Optional("access_token", profile.AccessToken)
                  .Optional("access_token_expiry", expiry)
                  .Optional("ms_token", profile.MSToken)
                  .Done();
  if (!read) return read;
  // The time is read as text first and converted here; without the member, AccessTokenExpiry stays
  // as it was.
  return AssignRFC3339(expiry, profile.AccessTokenExpiry);
}

std::string EncodeSessionFile(const SessionData& data) {
  nlohmann::ordered_json j;
  j["profile"] = ProfileJSON(data.Profile);
  j["last_error"] = nullptr;
  j["first_run"] = data.FirstRun;
  return j.dump() + "\n";
}

Result<SessionData> DecodeSessionFile(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  // Bad text shows up as a discarded value, not an exception, so Session::Load gets an ordinary
  // error and can move the file aside.
  if (j.is_discarded()) return Fail("invalid JSON");
  SessionData data;
  // "last_error" lives only in memory; whatever the file holds is ignored.
  auto read = json::Fields(j, "session")
                  .Optional("profile", data.Profile)
                  .Optional("first_run", data.FirstRun)
                  .Done();
  if (!read) return Fail(read.error());
  return data;
}

}  // namespace orvane::auth
