// The pages the player's browser ends a sign-in on, in each of the
// launcher's languages.
#include "auth/redirect_page.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace orvane::auth {
namespace {

// Checks the policy header on every call, so each page and language used below is covered. The
// policy blocks scripts and outside resources, which means a page has to carry its styles inline.
std::string pageIn(RedirectPage page, std::string_view language) {
  httplib::Response response;
  SetRedirectPage(response, page, language);
  EXPECT_EQ(response.get_header_value("Content-Security-Policy"),
            "default-src 'none'; style-src 'unsafe-inline'");
  return response.body;
}

TEST(RedirectPage, EveryPageReadsInEachLanguageAndAnyOtherIsEnglish) {
  const RedirectPage pages[] = {RedirectPage::LinkNoLongerValid, RedirectPage::Cancelled,
                                RedirectPage::DidNotComplete, RedirectPage::Received};
  std::set<std::string> seen;
  for (const RedirectPage page : pages) {
    const std::string english = pageIn(page, "en");
    EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos) << english;
    // The launcher's own code "ua" has to become "uk", the standard language code for Ukrainian,
    // in the lang attribute.
    for (const auto& [language, lang] : {std::pair{"ru", "ru"}, std::pair{"ua", "uk"}}) {
      const std::string translated = pageIn(page, language);
      EXPECT_NE(translated.find(fmt::format("<html lang=\"{}\">", lang)), std::string::npos)
          << translated;
      EXPECT_NE(translated, english) << language;
      seen.insert(translated);
    }
    EXPECT_EQ(pageIn(page, "de"), english);
    EXPECT_EQ(pageIn(page, ""), english);
    seen.insert(english);
  }
  // Four pages in three languages make 12. A set drops duplicates, so two identical pages would
  // bring the count down to 11.
  EXPECT_EQ(seen.size(), 12u) << "every page has texts of its own in every language";
  EXPECT_NE(pageIn(RedirectPage::Cancelled, "ru").find("<h1>Вход отменён</h1>"), std::string::npos);
}

}  // namespace
}  // namespace orvane::auth
