#include "shell/gtk/page_policy.hpp"

#include <algorithm>
#include <cctype>

#include "shell/gtk/gtk_shell.hpp"

namespace orvane::shell::gtk {

namespace {
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}
}  // namespace

bool IsLauncherAddress(std::string_view uri) {
  return uri.starts_with(kStartAddress);
}

bool IsWebAddress(std::string_view uri) {
  return startsWithNoCase(uri, "http://") || startsWithNoCase(uri, "https://");
}

std::string OriginOf(std::string_view uri) {
  const auto schemeEnd = uri.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(uri.substr(0, uri.find(':')));
  return std::string(uri.substr(0, uri.find_first_of("/?#", schemeEnd + 3)));
}

NavigationVerdict DecideNavigation(const NavigationRequest& request) {
  if (request.newWindow) return NavigationVerdict::Refuse;
  if (request.linkClicked && IsLauncherAddress(request.from) && !IsLauncherAddress(request.to)) {
    return IsWebAddress(request.to) ? NavigationVerdict::OpenInBrowser : NavigationVerdict::Refuse;
  }
  return NavigationVerdict::Allow;
}

}  // namespace orvane::shell::gtk
