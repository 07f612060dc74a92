// The language the page shows, as the native side can tell it: what the
// player chose in the settings panel, else the first of the system's
// languages the page has texts for, else English. The page itself chooses
// the same way from the web view's languages, which are the system's.
#pragma once

#include <string>
#include <vector>

namespace orvane::app {

// "en", "ru" or "ua". `chosen` is the settings' language ("" follows the
// system); `systemLanguages` are tags such as "uk-UA", most wanted first.
std::string PageLanguage(const std::string& chosen,
                         const std::vector<std::string>& systemLanguages);

}  // namespace orvane::app
