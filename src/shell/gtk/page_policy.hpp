// What the web view may show and whom the bridge answers: the launcher's own
// page lives under kStartAddress; everything else is outside content (the
// identity platform's sign-in pages) that must not reach the bridge.
#pragma once

#include <string>
#include <string_view>

namespace orvane::shell::gtk {

// An address of the launcher's own page ("orvane://app/...").
bool IsLauncherAddress(std::string_view uri);

// Scheme and host of an address, for log lines: sign-in addresses carry
// request parameters that do not belong in a log.
std::string OriginOf(std::string_view uri);

enum class NavigationVerdict { Allow, OpenInBrowser, Refuse };

struct NavigationRequest {
  std::string_view from;  // the address shown now
  std::string_view to;    // the address asked for
  bool linkClicked = false;
  bool newWindow = false;
};

// New windows are refused; a link followed on the launcher's page goes to the
// system browser (web addresses) or nowhere; every other navigation, above
// all the sign-in page's own pages and redirects, goes ahead.
NavigationVerdict DecideNavigation(const NavigationRequest& request);

}  // namespace orvane::shell::gtk
