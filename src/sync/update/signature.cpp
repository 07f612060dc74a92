/*
 * Builds the text that a launcher signature covers, makes and checks Ed25519 signatures with
 * OpenSSL, and reads and writes signed releases as text. Signing and checking meet in
 * UpdateMessage: SignRelease hashes the executable and signs that message, and a verifier has to
 * rebuild it byte for byte. Keys are parsed afresh on each call and no state is kept between
 * calls. Digests and signatures are raw bytes in memory and hexadecimal in text.
 */
#include "sync/update/signature.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>
#include <memory>
#include <span>
#include <vector>

#include "sync/update/applier.hpp"
#include "sync/version.hpp"
#include "util/hex.hpp"

namespace orvane::sync::update {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Only casts the pointer for OpenSSL; nothing is copied, so the text behind the view must outlive
// the use.
const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

Result<PKey> fromHex(std::string_view text) {
  // Two digits make one byte, so 64 digits give the 32 raw bytes of an Ed25519 public key.
  if (text.size() != 64) return Fail("expected 64 hexadecimal digits, got {}", text.size());
  auto raw = FromHex(text);
  if (!raw) return Fail("not a hexadecimal number");
  PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(*raw), raw->size()),
           EVP_PKEY_free);
  if (!key) return Fail("not an Ed25519 key");
  return key;
}

// The build setting carries the PEM on one line: read the base64 body alone.
Result<PKey> fromPem(std::string_view text) {
  const auto end = text.find(kEnd);
  if (end == std::string_view::npos) return Fail("no end line");
  std::string body;
  // Dropping whitespace makes a PEM with line breaks and one joined on a single line give the same
  // body.
  for (char c : text.substr(kBegin.size(), end - kBegin.size())) {
    if (!std::isspace(static_cast<unsigned char>(c))) body += c;
  }
  if (body.empty() || body.size() % 4 != 0) return Fail("malformed base64");
  // Four base64 characters hold three bytes: 60 characters ending in one '=' decode to 45 bytes,
  // and the padding loop below takes one off to leave 44.
  std::vector<unsigned char> der(body.size() / 4 * 3);
  int n = EVP_DecodeBlock(der.data(), bytes(body), static_cast<int>(body.size()));
  if (n < 0) return Fail("malformed base64");
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (std::size_t i = body.size(); i > 0 && body[i - 1] == '='; --i) --n;
  // d2i_PUBKEY moves the pointer it is given past the bytes it read, so it gets a separate one.
  const unsigned char* p = der.data();
  PKey key(d2i_PUBKEY(nullptr, &p, n), EVP_PKEY_free);
  // d2i_PUBKEY also accepts other kinds of key, such as RSA, so the type is checked as well.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return Fail("not an Ed25519 key");
  return key;
}

Result<PKey> parsePublicKey(std::string_view text) {
  // Trimmed first, so that surrounding blanks neither hide the PEM begin line nor count towards
  // the 64 digits. Text without that begin line is taken as hexadecimal.
  text = trim(text);
  if (text.starts_with(kBegin)) return fromPem(text);
  return fromHex(text);
}

Result<PKey> parsePrivateKey(std::string_view pem) {
  // The memory BIO reads pem in place, so pem must stay valid until the key has been parsed.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
           EVP_PKEY_free);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    return Fail("not an Ed25519 private key");
  }
  return key;
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, which has no terminating zero, so the text is
  // copied out by length before the BIO is freed.
  const long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

std::string UpdateMessage(std::string_view platform, std::string_view arch,
                          const pb::Version& version, std::string_view sha256) {
  // All of this text is signed, line breaks included, so a change to the format makes existing
  // signatures fail. sha256 comes in as raw bytes and is turned into hexadecimal here.
  return fmt::format("orvane-update-v1\n{}\n{}\n{}\n{}\n", platform, arch, VerString(version),
                     ToHex(sha256));
}

bool HasPublicKey(std::string_view publicKey) {
  return !trim(publicKey).empty();
}

Result<> VerifyUpdateSignature(std::string_view publicKey, std::string_view message,
                               std::string_view signature) {
  auto key = parsePublicKey(publicKey);
  if (!key) return Fail(Wrap(key.error(), "invalid update public key: {}", key.error()));
  // Tested after the key, so a bad key setting is reported even for an unsigned update.
  if (signature.empty()) return Fail("update is not signed");
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so no digest is named and the whole message goes into a single
  // EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key->get()) != 1) {
    return Fail("unable to verify the update signature");
  }
  // Only 1 means a match. A mismatch gives 0 and other errors may be negative, so a plain truth
  // test would accept some failures.
  if (EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message),
                       message.size()) != 1) {
    return Fail("update signature is not valid");
  }
  return {};
}

Result<UpdateKeyPair> GenerateUpdateKeyPair() {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!key) return Fail("unable to make an Ed25519 key");
  UpdateKeyPair pair;
  Bio priv(BIO_new(BIO_s_mem()), BIO_free), pub(BIO_new(BIO_s_mem()), BIO_free);
  if (!priv || !pub ||
      PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
    return Fail("unable to write the Ed25519 key");
  }
  pair.privatePem = bioText(priv.get());
  pair.publicPem = bioText(pub.get());
  unsigned char raw[32];
  // Passed in as the room in raw and set by OpenSSL to the number of bytes written.
  std::size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &len) != 1) {
    return Fail("unable to read the Ed25519 public key");
  }
  pair.publicHex = ToHex(std::string_view(reinterpret_cast<const char*>(raw), len));
  return pair;
}

Result<std::string> SignUpdate(std::string_view privatePem, std::string_view message) {
  auto key = parsePrivateKey(privatePem);
  if (!key) return Fail(key.error());
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(64, '\0');
  // Holds the room available before signing and the signature's length afterwards; Ed25519
  // signatures take 64 bytes.
  std::size_t len = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key->get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                     bytes(message), message.size()) != 1) {
    return Fail("unable to sign the release");
  }
  signature.resize(len);
  return signature;
}

Result<SignedRelease> SignRelease(std::string_view privatePem, std::string_view platform,
                                  std::string_view arch, const pb::Version& version,
                                  std::string_view executable) {
  SignedRelease release{std::string(platform),
                        std::string(arch),
                        version,
                        Sha256(std::span(bytes(executable), executable.size())),
                        {}};
  // Signs the digest already stored in release, so the release's sha256 and its signature belong
  // together.
  auto signature = SignUpdate(privatePem, UpdateMessage(platform, arch, version, release.sha256));
  if (!signature) return Fail(signature.error());
  release.signature = std::move(*signature);
  return release;
}

std::string FormatSignedRelease(const SignedRelease& release) {
  return fmt::format("platform {}\narch {}\nversion {}\nsha256 {}\nsignature {}\n",
                     release.platform, release.arch, VerString(release.version),
                     ToHex(release.sha256), ToHex(release.signature));
}

Result<SignedRelease> ParseSignedRelease(std::string_view text) {
  SignedRelease release;
  // One flag per field: platform, arch, version, sha256, signature. Lines may come in any order,
  // and a repeated one replaces the earlier value.
  bool seen[5] = {};
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = trim(text.substr(0, eol));
    // A last line without a line break leaves the rest empty, which ends the loop after it.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.empty()) continue;
    const auto space = line.find(' ');
    const std::string_view name = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : trim(line.substr(space + 1));
    if (name == "platform") {
      release.platform = value, seen[0] = true;
    } else if (name == "arch") {
      release.arch = value, seen[1] = true;
    } else if (name == "version") {
      auto version = ParseVersion(value);
      // The version must read the same when written back, because the signed message uses
      // VerString's spelling.
      if (!version || VerString(*version) != value) return Fail("bad version {:?}", value);
      release.version = *version, seen[2] = true;
    } else if (name == "sha256" || name == "signature") {
      auto raw = FromHex(value);
      // Sizes count decoded bytes: 64 digits for the digest, 128 for the signature.
      if (!raw || raw->size() != (name == "sha256" ? 32u : 64u)) {
        return Fail("bad {} {:?}", name, value);
      }
      (name == "sha256" ? release.sha256 : release.signature) = std::move(*raw);
      seen[name == "sha256" ? 3 : 4] = true;
    } else {
      return Fail("unknown line {:?}", line);
    }
  }
  // A missing line would leave its field at the default value, so all five are required.
  for (bool s : seen) {
    if (!s) return Fail("expected platform, arch, version, sha256 and signature lines");
  }
  return release;
}

}  // namespace orvane::sync::update
