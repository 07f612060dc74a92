/*
 * Draws the random values of a sign-in attempt and gives them their text form, derives the
 * challenge from the verifier and compares secret texts. Both generators pass on a failure of the
 * random source instead of returning a value. The verifier and the challenge share base64URL, so
 * neither carries padding.
 */
#include "auth/pkce.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>

#include "util/random.hpp"

namespace orvane::auth {

namespace {

template <std::size_t N>
Result<std::array<unsigned char, N>> randomBytes() {
  std::array<unsigned char, N> bytes{};
  if (auto filled = FillRandom(bytes); !filled) return Fail(filled.error());
  return bytes;
}

std::string base64URL(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The unpadded length, rounded up: 32 bytes need (128 + 2) / 3 = 43 characters.
  out.reserve((size * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes form one 24-bit number, read from the top as four 6-bit indexes.
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters, two bytes give three, with the missing low bits zero.
  // For 32 bytes, ten full groups make 40 characters and the last two bytes add 3.
  if (size - i == 1) {
    const unsigned v = data[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

}  // namespace

Result<std::string> GenerateStateValue() {
  auto bytes = randomBytes<16>();
  if (!bytes) return Fail(bytes.error());
  auto& b = *bytes;
  b[6] = (b[6] & 0x0f) | 0x40;  // version 4
  b[8] = (b[8] & 0x3f) | 0x80;  // RFC 4122 variant
  std::string text;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02x}", b[i]);
  }
  return text;
}

Result<std::string> GenerateCodeVerifier() {
  auto bytes = randomBytes<32>();
  if (!bytes) return Fail(bytes.error());
  return base64URL(bytes->data(), bytes->size());
}

std::string CodeChallengeS256(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64URL(digest, sizeof digest);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Two empty texts count as equal, so a caller for whom a missing value must not match has to
  // test for that itself.
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace orvane::auth
