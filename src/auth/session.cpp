/*
 * Keeps the signed-in account in memory behind a mutex and moves it to and from a protected file.
 * Load unprotects and decodes the file; Save copies the record, encodes and protects it, then
 * replaces the file. The two are linked by fileUnread_: once Load could not open the file's
 * protection, Save leaves the file alone while the profile has no ID. Readers get copies, so
 * nobody holds a reference into the locked record.
 */
#include "auth/session.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/move_aside.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"

namespace orvane::auth {

namespace fs = std::filesystem;

namespace {
Error ioError(const std::error_code& ec, const fs::path& path) {
  return Errorf("{}: {}", path.string(), ec.message());
}

// A file that cannot be read back is kept for inspection, not deleted, and
// never in place of one kept earlier.
void moveAside(const fs::path& file, const Error& why) {
  auto aside = platform::MoveAside(file, ".bad");
  if (!aside) {
    log::Error("damaged session file {} could not be moved aside: {}", file.string(),
               aside.error());
  } else {
    log::Error("damaged session file moved to {}: {}", aside->string(), why);
  }
}

}  // namespace

Result<> Session::Load(const Context&) {
  const fs::path& file = storage_->file;
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // Tested before ec, because a missing file may set ec as well and must count as a first run, not
  // as a failure.
  if (status.type() == fs::file_type::not_found) {
    std::lock_guard lock(mu_);
    data_.FirstRun = true;
    return {};
  }
  if (ec) {
    Error cause = ioError(ec, file);
    return Fail(Wrap(cause, "unable to load session: {}", cause));
  }
  if (fs::is_directory(status)) return Fail("session is dir");

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Error cause = Errorf("open {}: {}", file.string(), std::strerror(errno));
    return Fail(Wrap(cause, "unable to open session file: {}", cause));
  }
  std::ostringstream content;
  content << in.rdbuf();
  in.close();

  auto plain = storage_->protection->Unprotect(content.str());
  // Only DataDamaged goes on to the branch that moves the file aside. Any other failure says
  // nothing about the content, so the file must stay in place.
  if (!plain && !plain.error().Is<platform::DataDamaged>()) {
    // The key store is out of reach or locked: the file is fine, and the
    // next start reads it again.
    log::Warning("unable to restore session: {}; signed out for this run, {} is kept",
                 plain.error(), file.string());
    std::lock_guard lock(mu_);
    fileUnread_ = true;
    return {};
  }
  // and_then passes an Unprotect error through untouched, so damaged protection and undecodable
  // content share the branch below.
  auto decoded = plain.and_then([](const std::string& text) { return DecodeSessionFile(text); });
  if (!decoded) {
    moveAside(file, Wrap(decoded.error(), "unable to deserialize session: {}", decoded.error()));
    std::lock_guard lock(mu_);
    // Loading still succeeds: the start goes on with an empty profile, and the log tells what
    // happened to the file.
    data_.FirstRun = true;
    return {};
  }
  std::lock_guard lock(mu_);
  // LastError is not taken over, since DecodeSessionFile never fills it.
  data_.Profile = decoded->Profile;
  data_.FirstRun = decoded->FirstRun;
  return {};
}

Result<> Session::Save() const {
  const fs::path& file = storage_->file;
  SessionData data;
  {
    // The lock covers just the check and the copy; holding it through the key store and disk work
    // below would block every reader meanwhile.
    std::lock_guard lock(mu_);
    // Only a new sign-in may replace a file this run could not read.
    if (fileUnread_ && data_.Profile.ID.empty()) return {};
    data = data_;
  }
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // A missing file is no error here: the first save creates it.
  if (ec && status.type() != fs::file_type::not_found) {
    Error cause = ioError(ec, file);
    return Fail(Wrap(cause, "unable to save session: {}", cause));
  }
  if (fs::is_directory(status)) return Fail("session is dir");

  const std::string plain = EncodeSessionFile(data);
  std::string content;
  if (auto sealed = storage_->protection->Protect(plain)) {
    content = std::move(*sealed);
  } else if (sealed.error().Is<platform::KeyStoreUnavailable>()) {
    // Static, so shared by all sessions of the process. exchange returns the previous value, so
    // even with concurrent saves a single caller sees false and logs the warning.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
      log::Warning(
          "no key store available ({}); the session file is kept unencrypted, readable by its "
          "owner only",
          sealed.error());
    }
    content = plain;
  } else {
    return Fail(Wrap(sealed.error(), "unable to serialize session: {}", sealed.error()));
  }

  // The owner-only mode matters most when content is the plain text from the fallback above.
  if (auto written = platform::ReplaceFileAtomically(file, content, 0600); !written) {
    // The stage only selects the wording: a failure to create the new file is reported as one to
    // open it, any other as one to serialize.
    const auto* stage = written.error().Find<platform::AtomicWriteStage>();
    if (stage != nullptr && *stage == platform::AtomicWriteStage::Create) {
      return Fail(Wrap(written.error(), "unable to open session file: {}", written.error()));
    }
    return Fail(Wrap(written.error(), "unable to serialize session: {}", written.error()));
  }
  return {};
}

// The key is replaced before saving, because a file sealed first would be bound to the key about
// to go. A failed replacement is logged and does not stop the sign-out.
Result<> Session::SignOut() {
  Update([](SessionData& data) { data = SessionData{}; });
  // Without a reachable key store the file is written plain, as any save is.
  if (auto replaced = storage_->protection->ReplaceKey(); !replaced)
    log::Warning("the session's protection key was not replaced: {}", replaced.error());
  return Save();
}

SessionData Session::Snapshot() const {
  std::lock_guard lock(mu_);
  return data_;
}

// The change runs with the non-recursive mutex held, so it must not call back into a method of the
// same session that locks, such as Snapshot or Save; that would deadlock. It should also be quick.
void Session::Update(const std::function<void(SessionData&)>& change) {
  std::lock_guard lock(mu_);
  change(data_);
}

std::string Session::AccessToken() const {
  std::lock_guard lock(mu_);
  return data_.Profile.AccessToken;
}

std::string Session::ID() const {
  std::lock_guard lock(mu_);
  return data_.Profile.ID;
}

std::string Session::Name() const {
  std::lock_guard lock(mu_);
  return data_.Profile.Name;
}

nlohmann::json Session::ToPageJSON() const {
  // Masking works on this copy, so the real tokens in data_ stay intact.
  SessionData data = Snapshot();
  data.Profile.AccessToken = MaskSecret(data.Profile.AccessToken);
  if (data.Profile.MSToken) {
    data.Profile.MSToken->AccessToken = MaskSecret(data.Profile.MSToken->AccessToken);
    data.Profile.MSToken->RefreshToken = MaskSecret(data.Profile.MSToken->RefreshToken);
  }
  nlohmann::json j;
  // ProfileJSON returns an ordered_json; writing it out and parsing it again turns it into the
  // plain json type used here.
  j["profile"] = nlohmann::json::parse(ProfileJSON(data.Profile).dump());
  j["last_error"] = data.LastError ? nlohmann::json(*data.LastError) : nlohmann::json(nullptr);
  j["first_run"] = data.FirstRun;
  return j;
}

bool SameSession(const std::shared_ptr<Session>& a, const std::shared_ptr<Session>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // The snapshots are taken one after the other, so the two mutexes are never held together and
  // the argument order cannot cause a deadlock. The comparison includes LastError and FirstRun,
  // not just the account.
  return a->Snapshot() == b->Snapshot();
}

}  // namespace orvane::auth
