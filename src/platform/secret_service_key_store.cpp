// The protection key kept in the user's Secret Service (GNOME Keyring, KWallet).
#include <libsecret/secret.h>
#include <openssl/evp.h>

#include "platform/data_protection.hpp"

namespace orvane::platform {

namespace {
const SecretSchema* schema() {
  // The initialised local static gives one schema whose address stays valid for the life of the
  // process. Value-initialising it leaves the rest of the attribute table zeroed, and the first
  // null name ends the list after "purpose".
  static const SecretSchema s = [] {
    SecretSchema schema{};
    schema.name = "org.orvane.Launcher.SessionKey";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &s;
}

// Takes ownership of `error`: the message is copied into the result before the GError is freed, so
// callers must not touch it afterwards. The KeyStoreUnavailable mark distinguishes a failing
// service from a stored key that does not decode.
Error unavailable(GError* error) {
  Error e = Errorf("secret service: {}", error != nullptr ? error->message : "unknown failure")
                .With(KeyStoreUnavailable{});
  if (error != nullptr) g_error_free(error);
  return e;
}

// The key travels base64-encoded because secrets are text.
std::string encode(const std::string& key) {
  // Base64 turns each started group of 3 bytes into 4 characters: a 32-byte key needs 4 * (34 / 3)
  // = 44. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((key.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                  reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  return out;
}

Result<std::string> decode(std::string_view text) {
  std::string out(3 * text.size() / 4, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return Fail("secret service: stored key is not valid");
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  // EVP_DecodeBlock counts padding as decoded zero bytes. For a 32-byte key, 44 characters give n
  // = 33 with one '=', so 33 - 1 restores 32; without this the key would gain a trailing zero.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

class SecretServiceStore : public KeyStore {
 public:
  Result<std::optional<std::string>> Lookup() override {
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), nullptr, &error, "purpose", "session", nullptr);
    if (error != nullptr) return Fail(unavailable(error));
    // No error and no password means nothing has been stored yet, which is a successful empty
    // answer and not a failure.
    if (found == nullptr) return std::optional<std::string>{};
    auto key = decode(found);
    // `decode` has already copied the bytes out, so the library's buffer can go before the result
    // is checked, on both paths.
    secret_password_free(found);
    if (!key) return Fail(key.error());
    return std::optional<std::string>(std::move(*key));
  }

  Result<> Store(const std::string& key) override {
    GError* error = nullptr;
    const std::string text = encode(key);
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Orvane session key",
                               text.c_str(), nullptr, &error, "purpose", "session", nullptr);
    if (error != nullptr) return Fail(unavailable(error));
    return {};
  }
};
}  // namespace

std::shared_ptr<KeyStore> UserKeyStore(const std::filesystem::path&) {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace orvane::platform
