#include "sync/update/signature.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cctype>
#include <memory>
#include <vector>

namespace orvane::sync::update {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<PKey> fromHex(std::string_view text) {
  if (text.size() != 64) return Fail("expected 64 hexadecimal digits, got {}", text.size());
  unsigned char raw[32];
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return Fail("not a hexadecimal number");
    raw[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, sizeof raw), EVP_PKEY_free);
  if (!key) return Fail("not an Ed25519 key");
  return key;
}

Result<PKey> fromPem(std::string_view text) {
  const auto end = text.find(kEnd);
  if (end == std::string_view::npos) return Fail("no end line");
  std::string body;
  for (char c : text.substr(kBegin.size(), end - kBegin.size())) {
    if (!std::isspace(static_cast<unsigned char>(c))) body += c;
  }
  if (body.empty() || body.size() % 4 != 0) return Fail("malformed base64");
  std::vector<unsigned char> der(body.size() / 4 * 3);
  int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(body.data()),
                          static_cast<int>(body.size()));
  if (n < 0) return Fail("malformed base64");
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (std::size_t i = body.size(); i > 0 && body[i - 1] == '='; --i) --n;
  const unsigned char* p = der.data();
  PKey key(d2i_PUBKEY(nullptr, &p, n), EVP_PKEY_free);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return Fail("not an Ed25519 key");
  return key;
}

Result<PKey> parseKey(std::string_view text) {
  text = trim(text);
  if (text.starts_with(kBegin)) return fromPem(text);
  return fromHex(text);
}

}  // namespace

bool HasPublicKey(std::string_view publicKey) {
  return !trim(publicKey).empty();
}

Result<> VerifyUpdateSignature(std::string_view publicKey, std::string_view sha256,
                               std::string_view signature) {
  auto key = parseKey(publicKey);
  if (!key) return Fail(Wrap(key.error(), "invalid update public key: {}", key.error()));
  if (signature.empty()) return Fail("update is not signed");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key->get()) != 1) {
    return Fail("unable to verify the update signature");
  }
  const int ok = EVP_DigestVerify(
      ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(sha256.data()), sha256.size());
  if (ok != 1) return Fail("update signature is not valid");
  return {};
}

}  // namespace orvane::sync::update
