// The page's language as the native side tells it, for the pages the
// player's browser shows.
#include "app/page_language.hpp"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(PageLanguage, ThePlayersChoiceThenTheFirstSystemLanguageThePageHasThenEnglish) {
  const struct {
    const char* chosen;
    std::vector<std::string> system;
    const char* want;
  } cases[] = {
      {"ru", {"uk-UA"}, "ru"}, {"", {"uk-UA", "ru"}, "ua"}, {"", {"de-DE", "RU-ru"}, "ru"},
      {"", {"uk_UA"}, "ua"},   {"", {"de-DE", "fr"}, "en"}, {"", {}, "en"},
      {"de", {"ru-RU"}, "ru"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageLanguage(c.chosen, c.system), c.want)
        << c.chosen << " " << testing::PrintToString(c.system);
  }
}

}  // namespace
}  // namespace orvane::app
