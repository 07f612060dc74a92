// What the web view may show and whom the bridge answers: the launcher's own
// page lives under kStartAddress, and the window never shows anything else
// (sign-in happens in the player's browser).
#pragma once

#include <string>
#include <string_view>

namespace orvane::shell::gtk {

// An address of the launcher's own page ("orvane://app/...").
bool IsLauncherAddress(std::string_view uri);

enum class NavigationVerdict { Allow, OpenInBrowser, Refuse };

struct NavigationRequest {
  std::string_view to;  // the address asked for
  bool linkClicked = false;
  bool newWindow = false;
};

// The launcher's own addresses load; a clicked link to a web address goes to
// the system browser; everything else, new windows included, is refused.
NavigationVerdict DecideNavigation(const NavigationRequest& request);

}  // namespace orvane::shell::gtk
