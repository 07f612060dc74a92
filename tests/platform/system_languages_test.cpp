/*
 * Feeds SystemLanguages made-up variables through a lookup function, so the tables below decide
 * the result, and compares the ordered list of tags it returns.
 */
#include "platform/system_languages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

using Variables = std::map<std::string, std::string>;

// A missing variable gives a null pointer, as getenv does, while one set to "" gives an empty
// string; the cases use both.
std::vector<std::string> languagesOf(const Variables& variables) {
  return SystemLanguages([&](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(SystemLanguages, FollowTheLocalePrecedenceAsTags) {
  // LC_ALL wins over LC_MESSAGES, and that over LANG; an empty LC_ALL counts as unset. In
  // "uk:ru_RU:uk::en" the second "uk" and the empty entry are dropped, leaving uk, ru-RU and en.
  const std::vector<std::pair<Variables, std::vector<std::string>>> cases = {
      {{{"LANG", "ru_RU.UTF-8"}}, {"ru-RU"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "uk_UA.UTF-8"}}, {"uk-UA"}},
      {{{"LANG", "en_US"}, {"LC_MESSAGES", "uk_UA"}, {"LC_ALL", "de_DE@euro"}}, {"de-DE"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, {"en-US"}},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "uk:ru_RU:uk::en"}}, {"uk", "ru-RU", "en"}},
      // gettext ignores LANGUAGE under the C locale.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "ru"}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "ru_RU"}}, {}},
      {{}, {}},
      // Anything but a plain name never reaches the web view or a command line.
      {{{"LANG", "en_US"}, {"LANGUAGE", "ru;--x:ru RU:-ru:uk"}}, {"uk"}},
  };
  for (const auto& [variables, want] : cases) {
    EXPECT_EQ(languagesOf(variables), want) << testing::PrintToString(variables);
  }
}

}  // namespace
}  // namespace orvane::platform
