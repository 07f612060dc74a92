#include "util/hex.hpp"

#include <array>

namespace orvane {

namespace {

// Digests are decoded for every file of a version: one look-up per digit.
constexpr auto kDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}();

int digitValue(char c) {
  return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

std::string ToHex(std::string_view bytes) {
  std::string out;
  AppendHex(out, bytes);
  return out;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  out.reserve(out.size() + bytes.size() * 2);
  // Reading as unsigned char keeps the index within 0 to 15 for bytes of 0x80 and above.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
}

Result<std::string> FromHex(std::string_view text) {
  // Checking all digits first means the loop below never combines a -1, and a bad character is
  // reported ahead of an odd length.
  for (char c : text) {
    if (digitValue(c) < 0) return Fail("invalid hex byte: '{}'", c);
  }
  if (text.size() % 2 != 0) return Fail("odd length hex string");
  std::string out(text.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(digitValue(text[2 * i]) << 4 | digitValue(text[2 * i + 1]));
  return out;
}

bool IsHexDigit(char c) {
  return digitValue(c) >= 0;
}

bool DecodeHexInto(std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = digitValue(text[2 * i]), low = digitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace orvane
