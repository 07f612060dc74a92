/*
 * Seals text with AES-256-GCM and opens it again. Sealed data is the magic, the nonce, the
 * ciphertext and the tag, in that order, and Protect and Unprotect must agree on it. Both get the
 * key through key(), which caches it in key_ under mu_ and hands out a copy, so the cipher work
 * runs without the lock. Only Protect lets a missing key be created: a fresh one could not open
 * data sealed earlier.
 */
#include "platform/data_protection.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <memory>

namespace orvane::platform {

namespace {
constexpr std::string_view kMagic = "ORVP\x01";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context is freed on every return path. It is null when allocation fails, so callers test it
// before use.
CipherCtx newCipher() {
  return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

bool isPlainJson(std::string_view data) {
  for (char c : data) {
    // The cast matters: isspace is undefined for negative char values.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    return c == '{';
  }
  return false;
}
}  // namespace

// Tries the cached key, then the store, and creates one only if `create` is set. A store error
// ends the call, so an unreachable store never leads to a new key.
Result<std::string> DataProtection::key(bool create) {
  std::lock_guard lock(mu_);
  if (key_) return *key_;
  auto found = store_->Lookup();
  if (!found) return Fail(found.error());
  if (*found) {
    // Fails even when `create` is set, so a stored key of the wrong size is not overwritten here.
    if (found->value().size() != kKeySize) return Fail("stored protection key has a wrong size");
    key_ = **found;
    return *key_;
  }
  if (!create) {
    return Fail(Error("no protection key is found for this user (the key store may be locked)")
                    .With(KeyStoreUnavailable{}));
  }
  return storeNewKey();
}

Result<std::string> DataProtection::storeNewKey() {
  std::string fresh(kKeySize, '\0');
  if (RAND_bytes(bytes(fresh), kKeySize) != 1) return Fail("unable to create a protection key");
  // Stored before it is cached: if the store refuses, key_ keeps its earlier value and nothing
  // gets sealed with a key that was not saved.
  if (auto stored = store_->Store(fresh); !stored) return Fail(stored.error());
  key_ = fresh;
  return fresh;
}

Result<> DataProtection::ReplaceKey() {
  // Locked here because storeNewKey does not lock; key() already holds mu_ when it calls it, and
  // std::mutex is not recursive.
  std::lock_guard lock(mu_);
  if (auto replaced = storeNewKey(); !replaced) return Fail(replaced.error());
  return {};
}

Result<std::string> DataProtection::Protect(std::string_view plain) {
  auto k = key(true);
  if (!k) return Fail(k.error());
  std::string out(kMagic);
  std::string nonce(kNonceSize, '\0');
  // GCM must not see the same nonce twice under one key, so each call draws a new one.
  if (RAND_bytes(bytes(nonce), kNonceSize) != 1) return Fail("unable to create a nonce");
  out += nonce;
  auto ctx = newCipher();
  std::string cipher(plain.size(), '\0');
  int len = 0;
  // The update with a null output feeds the magic in as authenticated but unencrypted data. The
  // next update overwrites `len` with the ciphertext's length.
  bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(*k), bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(plain),
                        static_cast<int>(plain.size())) == 1;
  int tail = 0;
  std::string tag(kTagSize, '\0');
  // The tag can be read only after the final step has succeeded.
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + len, &tail) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
  if (!ok) return Fail("unable to encrypt data");
  out += cipher;
  out += tag;
  return out;
}

Result<std::string> DataProtection::Unprotect(std::string_view data) {
  if (isPlainJson(data)) return std::string(data);
  // The smallest sealed text, an empty one, has 5 + 12 + 16 = 33 bytes. Checking this first keeps
  // the size subtractions below from wrapping.
  if (data.size() < kMagic.size() + kNonceSize + kTagSize || !data.starts_with(kMagic)) {
    return Fail(Error("data is neither plain JSON nor protected").With(DataDamaged{}));
  }
  auto k = key(false);
  if (!k) return Fail(Wrap(k.error(), "unable to decrypt data: {}", k.error()));
  const auto nonce = data.substr(kMagic.size(), kNonceSize);
  const auto body = data.substr(kMagic.size() + kNonceSize);
  // For 40 bytes of data the body has 40 - 17 = 23 bytes: 7 of ciphertext, then 16 of tag.
  const auto cipher = body.substr(0, body.size() - kTagSize);
  std::string tag(body.substr(body.size() - kTagSize));
  auto ctx = newCipher();
  std::string plain(cipher.size(), '\0');
  int len = 0;
  int tail = 0;
  // The expected tag has to be set before the final step compares it. Until then `plain` holds
  // unverified bytes and must not be returned.
  const bool ready =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(*k), bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic), kMagic.size()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher),
                        static_cast<int>(cipher.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
  if (!ready) return Fail("unable to decrypt data: the cipher could not be set up");
  // Only the authentication tag tells a damaged file (or one sealed with
  // another key) from a good one.
  if (EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &tail) != 1)
    return Fail(Error("unable to decrypt data: wrong key or damaged data").With(DataDamaged{}));
  return plain;
}

}  // namespace orvane::platform
