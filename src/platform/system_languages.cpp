/*
 * Turns locale variables, read through the caller's lookup, into a list of language tags. The
 * locale decides whether there is a list at all; then LANGUAGE, or the locale itself, is split at
 * colons and each piece is cleaned by languageTag.
 */
#include "platform/system_languages.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orvane::platform {
namespace {

// An empty variable counts as unset. The view points into the lookup's own string, so that must
// outlive its use.
std::string_view firstSet(const EnvironmentLookup& lookup,
                          std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// "ru_RU.UTF-8@euro" → "ru-RU"; empty for "C", "POSIX" and anything that is
// not letters, digits and separators, as the tag reaches the web view's
// settings and a browser's command line.
std::string languageTag(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string tag;
  for (char c : locale) {
    if (c == '_' || c == '-') {
      tag += '-';
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      tag += c;
    } else {
      return {};
    }
  }
  // The tag has at least one character here. "_RU" and "ru_" are refused for their outer
  // separator, "1a" for its leading digit.
  if (!std::isalpha(static_cast<unsigned char>(tag.front())) || tag.back() == '-') return {};
  return tag;
}

}  // namespace

std::vector<std::string> SystemLanguages(const EnvironmentLookup& lookup) {
  const std::string_view locale = firstSet(lookup, {"LC_ALL", "LC_MESSAGES", "LANG"});
  if (languageTag(locale).empty()) return {};
  std::string_view wanted = firstSet(lookup, {"LANGUAGE"});
  if (wanted.empty()) wanted = locale;

  std::vector<std::string> languages;
  while (!wanted.empty()) {
    const auto colon = wanted.find(':');
    std::string tag = languageTag(wanted.substr(0, colon));
    // "de_DE.UTF-8:en::de_DE" gives "de-DE", "en": the empty piece and the repeat are dropped, and
    // the first place is kept.
    if (!tag.empty() && std::ranges::find(languages, tag) == languages.end()) {
      languages.push_back(std::move(tag));
    }
    wanted = colon == std::string_view::npos ? std::string_view{} : wanted.substr(colon + 1);
  }
  return languages;
}

}  // namespace orvane::platform
