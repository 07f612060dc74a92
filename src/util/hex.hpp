// Hexadecimal text of bytes, as digests, signatures and keys are written in
// game metadata, build settings, logs and release files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane {

// Lower-case digits.
std::string ToHex(std::string_view bytes);
// The same, added to the end of `out`.
void AppendHex(std::string& out, std::string_view bytes);

// The bytes of hexadecimal text (either letter case). Fails naming the first
// character that is not a digit, or on an odd number of digits.
Result<std::string> FromHex(std::string_view text);
// Whether `c` is a hexadecimal digit (either letter case).
bool IsHexDigit(char c);
// Exactly out.size() bytes from text of twice as many digits, without
// allocating; false (out unspecified) for any other text.
bool DecodeHexInto(std::string_view text, std::span<std::uint8_t> out);

}  // namespace orvane
