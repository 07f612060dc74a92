/*
 * Maps the player's choice and the system's language tags to a page code. A chosen page code wins;
 * otherwise the first tag that pageCodeOf can map decides, so "de-DE", "uk-UA", "en-US" gives
 * "ua".
 */
#include "app/page_language.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace orvane::app {

namespace {
// Ukrainian is "uk" in language tags but "ua" in the page's own tables.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPageCodes = {{
    {"en", "en"},
    {"ru", "ru"},
    {"uk", "ua"},
    {"ua", "ua"},
}};

std::string_view pageCodeOf(std::string_view tag) {
  // Cuts at the first separator, so "EN_us" becomes "EN" and then "en" below. A tag without a
  // separator is taken whole.
  std::string primary(tag.substr(0, tag.find_first_of("-_")));
  std::ranges::transform(primary, primary.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [language, page] : kPageCodes) {
    if (language == primary) return page;
  }
  return {};
}
}  // namespace

std::string PageLanguage(const std::string& chosen,
                         const std::vector<std::string>& systemLanguages) {
  if (chosen == "en" || chosen == "ru" || chosen == "ua") return chosen;
  for (const auto& tag : systemLanguages) {
    if (const auto page = pageCodeOf(tag); !page.empty()) return std::string(page);
  }
  return "en";
}

}  // namespace orvane::app
