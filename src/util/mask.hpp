// How secrets look where they must not appear: log lines and the page.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kSecretMask = "****";

// `secret` replaced by the mask; an empty text stays empty, so a key left out
// when empty stays left out.
std::string MaskSecret(std::string_view secret);

// `url` with the value of every query parameter named in `names` masked
// ("https://h/p?state=abc&x=1" becomes "https://h/p?state=****&x=1").
std::string MaskQueryValues(std::string_view url, std::initializer_list<std::string_view> names);

}  // namespace orvane
