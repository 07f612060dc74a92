// Dotted IPv4 addresses as text, read without the system's resolver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// The four numbers of `text` when it is exactly four decimal numbers of
// 0..255 (one to three digits each) joined by ".".
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text);

}  // namespace orvane
