// Lower-case hexadecimal text of bytes, as update digests, signatures and keys
// are written in build settings, logs and release files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::sync {

std::string ToHex(std::string_view bytes);

// The bytes of an even number of hexadecimal digits (either case); nothing
// when the text is anything else.
std::optional<std::string> FromHex(std::string_view text);

}  // namespace orvane::sync
