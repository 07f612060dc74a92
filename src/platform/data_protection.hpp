// Per-user protection of data at rest: AES-256-GCM under a random key that the
// key store keeps for the user (the Secret Service on Linux, DPAPI on Windows).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// Payload of a failure to get the key because the key store cannot be
// reached or is locked (a locked store can also look empty). Nothing is wrong
// with the data: Protect's callers may keep it plain, Unprotect's callers
// keep it and try again later.
struct KeyStoreUnavailable {};

// Payload of Unprotect's failure when the data itself is damaged: neither
// plain JSON nor protected, or failing its authentication tag.
struct DataDamaged {};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The stored key, nothing when none was stored yet, or an error (with
  // KeyStoreUnavailable) when the store cannot be reached.
  virtual Result<std::optional<std::string>> Lookup() = 0;
  virtual Result<> Store(const std::string& key) = 0;
};

// The user's key store: the Secret Service through libsecret on Linux; on
// Windows a file in `folder` holding the key sealed by DPAPI for the user.
std::shared_ptr<KeyStore> UserKeyStore(const std::filesystem::path& folder);

class DataProtection {
 public:
  explicit DataProtection(std::shared_ptr<KeyStore> store) : store_(std::move(store)) {}

  // Encrypts `plain`, creating the key on first use.
  Result<std::string> Protect(std::string_view plain);
  // Decrypts protected data; data whose first non-blank character is "{" is
  // plain JSON and returned as it is. Failures carry DataDamaged or
  // KeyStoreUnavailable, or neither when the stored key is unusable.
  Result<std::string> Unprotect(std::string_view data);
  // Stores a new key in place of the old one: data protected before can no
  // longer be read, wherever a copy of it is left.
  Result<> ReplaceKey();

 private:
  Result<std::string> key(bool create);
  Result<std::string> storeNewKey();  // with mu_ held

  std::shared_ptr<KeyStore> store_;
  std::mutex mu_;
  std::optional<std::string> key_;
};

}  // namespace orvane::platform
