#include "shell/gtk/page_policy.hpp"

#include <gtest/gtest.h>

namespace orvane::shell::gtk {
namespace {

TEST(PagePolicy, LauncherAddresses) {
  EXPECT_TRUE(IsLauncherAddress("orvane://app/"));
  EXPECT_TRUE(IsLauncherAddress("orvane://app/index.html?lng=ru"));
  EXPECT_FALSE(IsLauncherAddress("orvane://other/"));
  EXPECT_FALSE(IsLauncherAddress("https://login.example/orvane://app/"));
  EXPECT_FALSE(IsLauncherAddress(""));
}

TEST(PagePolicy, Navigation) {
  using enum NavigationVerdict;
  struct Case {
    NavigationRequest request;
    NavigationVerdict verdict;
  } cases[] = {
      {{"orvane://app/index.html", false, false}, Allow},
      {{"orvane://app/", true, false}, Allow},
      // A clicked link leaves for the system browser.
      {{"https://community.example/news", true, false}, OpenInBrowser},
      {{"file:///etc/passwd", true, false}, Refuse},
      // The page never hands the window to another site, not even the
      // sign-in's (it happens in the player's browser).
      {{"https://login.example/oauth2/authorize?client_id=x", false, false}, Refuse},
      {{"http://localhost:41234/?code=c", false, false}, Refuse},
      {{"about:blank", false, false}, Refuse},
      // No page opens windows.
      {{"https://community.example/", true, true}, Refuse},
      {{"orvane://app/", false, true}, Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideNavigation(c.request), c.verdict) << c.request.to;
  }
}

}  // namespace
}  // namespace orvane::shell::gtk
