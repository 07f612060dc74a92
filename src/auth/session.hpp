// The signed-in account as remembered between runs, stored in "sess.json"
// in the application configuration folder, protected at rest.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "auth/oauth_token.hpp"
#include "platform/data_protection.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

struct Profile {
  std::string ID;
  std::string Name;
  std::string AccessToken;
  std::optional<Instant> AccessTokenExpiry;  // none: not recorded (older files)
  std::optional<OAuthToken> MSToken;

  bool operator==(const Profile&) const = default;
};

struct SessionData {
  auth::Profile Profile;                 // qualified: the member takes the type's name
  std::optional<std::string> LastError;  // the last failure to start a sign-in
  bool FirstRun = false;

  bool operator==(const SessionData&) const = default;
};

// Where sessions are read from and written to.
struct SessionStorage {
  std::filesystem::path file;  // <config folder>/sess.json
  std::shared_ptr<platform::DataProtection> protection;
};

// Shared by reference between the flow, the sign-in and the game; its own lock
// keeps reads and writes from overlapping.
class Session {
 public:
  explicit Session(std::shared_ptr<const SessionStorage> storage) : storage_(std::move(storage)) {}

  // Fills this fresh session from the file. A missing file is a first run; a
  // file that fails its authentication or cannot be decoded is moved aside
  // to the first free name of "sess.json.bad", "sess.json.bad.1", ... and
  // also counts as a first run. When the key store is out of reach or locked
  // the file stays as it is and the session starts signed out.
  Result<> Load(const Context& ctx);
  // Writes the file; a session whose file could not be read leaves it alone
  // until a sign-in has filled the profile.
  Result<> Save() const;

  // Forgets the account: the record is cleared, the key that protected it is
  // replaced (older copies of the file stay unreadable) and the file written.
  Result<> SignOut();

  SessionData Snapshot() const;
  void Update(const std::function<void(SessionData&)>& change);

  std::string AccessToken() const;
  std::string ID() const;
  std::string Name() const;

  // The record as the page receives it, its tokens masked; the file keeps them.
  nlohmann::json ToPageJSON() const;

 private:
  std::shared_ptr<const SessionStorage> storage_;
  mutable std::mutex mu_;
  SessionData data_;
  bool fileUnread_ = false;  // the file exists but the key store could not open it
};

// Content equality of two possibly absent sessions.
bool SameSession(const std::shared_ptr<Session>& a, const std::shared_ptr<Session>& b);

// The file's JSON: "profile", "last_error" (always null), "first_run", in this order.
std::string EncodeSessionFile(const SessionData& data);
Result<SessionData> DecodeSessionFile(std::string_view text);
nlohmann::ordered_json ProfileJSON(const Profile& profile);
// Reads a profile record (also the game services' profile answer).
Result<> ReadJSON(const nlohmann::json& j, Profile& profile);

}  // namespace orvane::auth
