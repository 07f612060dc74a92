/*
 * Reads, orders and prints three-number versions. ParseVersion runs one VersionScanner over the
 * text, alternating Int and Literal, and stops at the first error. The scanner's only state is a
 * byte position: peek and peekAfter look ahead through decode without moving it, and next moves it
 * by the width of the rune just read. Less and VerString work on finished versions and don't touch
 * the scanner.
 */
#include "sync/version.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace orvane::sync {

namespace {

// Lies above 0x10FFFF, the highest rune decode can return, so the end of the text cannot be
// confused with a character in it.
constexpr char32_t kEOF = 0xFFFFFFFF;

// White space as the scanner counts it (newlines are handled separately).
bool isSpace(char32_t r) {
  return (r >= 0x09 && r <= 0x0d) || r == 0x20 || r == 0x85 || r == 0xa0 || r == 0x1680 ||
         (r >= 0x2000 && r <= 0x200a) || r == 0x2028 || r == 0x2029 || r == 0x202f || r == 0x205f ||
         r == 0x3000;
}

// A rune-at-a-time reader over UTF-8 text with the "%d" scanning rules. An
// invalid byte reads as one replacement rune, as the scanner does.
class VersionScanner {
 public:
  explicit VersionScanner(std::string_view text) : text_(text) {}

  // One "%d", or the scanner's error message.
  Result<std::int32_t> Int() {
    if (auto spaced = skipSpace(); !spaced) return Fail(spaced.error());
    if (peek() == kEOF) return Fail("EOF");
    std::string token;
    if (peek() == '+' || peek() == '-') token += static_cast<char>(next());
    if (peek() == kEOF) return Fail("EOF");
    if (!isDigit(peek())) return Fail("expected integer");
    while (isDigit(peek())) token += static_cast<char>(next());
    // Parse as 64 bits first, then check the 32-bit range, like the scanner.
    const bool negative = token[0] == '-';
    const std::size_t start = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    std::uint64_t magnitude = 0;
    // The negative side reaches one further, because a signed 64-bit integer holds -2^63 but only
    // +2^63 - 1.
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
    for (std::size_t i = start; i < token.size(); ++i) {
      const std::uint64_t digit = static_cast<std::uint64_t>(token[i] - '0');
      // Tests before multiplying so that the sum cannot wrap. With a limit of 127, a magnitude of
      // 12 and a next digit of 8, (127 - 8) / 10 is 11, and 12 > 11 rejects 128.
      if (magnitude > (limit - digit) / 10) {
        return Fail("strconv.ParseInt: parsing \"{}\": value out of range", token);
      }
      magnitude = magnitude * 10 + digit;
    }
    const std::int64_t value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    // Numbers between the two ranges end here with a different message: 2147483648 fits in 64 bits
    // but is one above INT32_MAX.
    if (value < INT32_MIN || value > INT32_MAX) return Fail("integer overflow on token {}", token);
    return static_cast<std::int32_t>(value);
  }

  // A literal of the format: must be the next rune exactly.
  Result<> Literal(char32_t want) {
    const char32_t got = peek();
    if (got == kEOF) return Fail("unexpected EOF");
    if (got != want) return Fail("input does not match format");
    next();
    return {};
  }

 private:
  static bool isDigit(char32_t r) { return r >= '0' && r <= '9'; }

  Result<> skipSpace() {
    for (;;) {
      const char32_t r = peek();
      if (r == kEOF) return {};
      // Drops the carriage return of a "\r\n" pair so that the next pass reports the newline; a
      // lone '\r' counts as ordinary space.
      if (r == '\r' && peekAfter() == '\n') {
        next();
        continue;
      }
      if (r == '\n') return Fail("unexpected newline");
      if (!isSpace(r)) return {};
      next();
    }
  }

  // Each failure path leaves the width at 1, so a malformed sequence is stepped over one byte at a
  // time. The width is 0 only at the end, where next then stays put.
  char32_t decode(std::size_t at, std::size_t* width) const {
    if (at >= text_.size()) {
      *width = 0;
      return kEOF;
    }
    const auto b0 = static_cast<unsigned char>(text_[at]);
    *width = 1;
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t r = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, r = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, r = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, r = b0 & 0x07, min = 0x10000;
    } else {
      return 0xFFFD;
    }
    if (at + extra >= text_.size()) return 0xFFFD;
    for (int i = 1; i <= extra; ++i) {
      const auto b = static_cast<unsigned char>(text_[at + i]);
      if ((b & 0xC0) != 0x80) return 0xFFFD;
      r = (r << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. The bytes C0 80 decode
    // to 0, below the two-byte minimum of 0x80, and so give the replacement rune.
    if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0xFFFD;
    *width = 1 + extra;
    return r;
  }

  char32_t peek() const {
    std::size_t w;
    return decode(pos_, &w);
  }
  char32_t peekAfter() const {
    std::size_t w;
    decode(pos_, &w);
    return decode(pos_ + w, &w);
  }
  char32_t next() {
    std::size_t w;
    const char32_t r = decode(pos_, &w);
    pos_ += w;
    return r;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// A failed step skips the rest of the chain, and the partly filled version is dropped in favour of
// the error. "1.2.3-beta" gives 1.2.3, since nothing looks past the third number.
Result<pb::Version> ParseVersion(std::string_view text) {
  VersionScanner scan(text);
  pb::Version v;
  auto read = scan.Int()
                  .map([&](std::int32_t n) { v.set_major(n); })
                  .and_then([&] { return scan.Literal('.'); })
                  .and_then([&] { return scan.Int(); })
                  .map([&](std::int32_t n) { v.set_minor(n); })
                  .and_then([&] { return scan.Literal('.'); })
                  .and_then([&] { return scan.Int(); })
                  .map([&](std::int32_t n) { v.set_patch(n); });
  if (!read) return Fail(read.error());
  return v;
}

// The first differing number decides, compared as a number and not as text: 1.9.5 is less than
// 1.10.0 because 9 < 10. Equal versions give false both ways.
bool Less(const pb::Version& a, const pb::Version& b) {
  if (a.major() != b.major()) return a.major() < b.major();
  if (a.minor() != b.minor()) return a.minor() < b.minor();
  return a.patch() < b.patch();
}

std::string VerString(const pb::Version* version) {
  if (version == nullptr) return "N/A";
  return VerString(*version);
}

std::string VerString(const pb::Version& version) {
  return fmt::format("{}.{}.{}", version.major(), version.minor(), version.patch());
}

}  // namespace orvane::sync
