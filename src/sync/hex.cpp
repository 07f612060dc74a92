/*
 * Turns bytes into hexadecimal text through a digit table, and text back into bytes by pairing
 * digit values.
 */
#include "sync/hex.hpp"

namespace orvane::sync {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ToHex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned loop variable keeps bytes from 0x80 up from becoming negative table indexes.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out(text.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = digitValue(text[2 * i]), lo = digitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit is the high half: "3f" gives 3 << 4 | 15, which is 63.
    out[i] = static_cast<char>(hi << 4 | lo);
  }
  return out;
}

}  // namespace orvane::sync
