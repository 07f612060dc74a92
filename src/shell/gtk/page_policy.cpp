#include "shell/gtk/page_policy.hpp"

#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace orvane::shell::gtk {

bool IsLauncherAddress(std::string_view uri) {
  return uri.starts_with(kStartAddress);
}

NavigationVerdict DecideNavigation(const NavigationRequest& request) {
  // Tested first, so a new window is refused even for the launcher's own address.
  if (request.newWindow) return NavigationVerdict::Refuse;
  if (IsLauncherAddress(request.to)) return NavigationVerdict::Allow;
  if (request.linkClicked && IsWebAddress(request.to)) return NavigationVerdict::OpenInBrowser;
  return NavigationVerdict::Refuse;
}

}  // namespace orvane::shell::gtk
