#include "util/ipv4.hpp"

#include <algorithm>
#include <charconv>

namespace orvane {

std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text) {
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t part = 0; part < octets.size(); ++part) {
    const auto end = std::min(text.find('.'), text.size());
    const auto digits = text.substr(0, end);
    unsigned value = 0;  // unsigned: a sign is not a digit
    auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.size() > 3 || ec != std::errc() ||
        stop != digits.data() + digits.size() || value > 255)
      return std::nullopt;
    if (part < 3 && end == text.size()) return std::nullopt;
    octets[part] = static_cast<std::uint8_t>(value);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  if (!text.empty()) return std::nullopt;
  return octets;
}

}  // namespace orvane
