// Letter case in protocol text (header names, URL schemes, hexadecimal
// digests), which is ASCII whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace orvane
