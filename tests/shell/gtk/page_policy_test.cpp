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

TEST(PagePolicy, OriginLeavesOutPathAndParameters) {
  EXPECT_EQ(OriginOf("https://login.example/oauth2/authorize?code=secret"),
            "https://login.example");
  EXPECT_EQ(OriginOf("http://127.0.0.1:4000?state=s"), "http://127.0.0.1:4000");
  EXPECT_EQ(OriginOf("orvane://app/"), "orvane://app");
  EXPECT_EQ(OriginOf("about:blank"), "about");
  EXPECT_EQ(OriginOf(""), "");
}

TEST(PagePolicy, Navigation) {
  using enum NavigationVerdict;
  const char* app = "orvane://app/";
  const char* signin = "https://login.example/oauth2/authorize?client_id=x";
  struct Case {
    NavigationRequest request;
    NavigationVerdict verdict;
  } cases[] = {
      // The page hands itself to the sign-in address (a script navigation).
      {{app, signin, false, false}, Allow},
      // The identity platform's own links and redirects, and the way back.
      {{signin, "https://login.example/password", true, false}, Allow},
      {{signin, "http://localhost:41234/?code=c", false, false}, Allow},
      {{signin, app, false, false}, Allow},
      // A link on the launcher's page leaves for the system browser.
      {{app, "https://community.example/news", true, false}, OpenInBrowser},
      {{app, "file:///etc/passwd", true, false}, Refuse},
      {{app, "orvane://app/index.html", true, false}, Allow},
      // No page opens windows.
      {{app, "https://community.example/", true, true}, Refuse},
      {{signin, "https://login.example/help", true, true}, Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideNavigation(c.request), c.verdict) << c.request.from << " -> " << c.request.to;
  }
}

}  // namespace
}  // namespace orvane::shell::gtk
