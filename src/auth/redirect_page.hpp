// What the player's browser shows once the redirect has reached the launcher:
// a small page of its own, with nothing loaded from elsewhere, in the
// launcher's language.
#pragma once

#include <httplib.h>

#include <string_view>

namespace orvane::auth {

enum class RedirectPage {
  LinkNoLongerValid,  // a request that is not this attempt's
  Cancelled,          // the player refused the consent
  DidNotComplete,     // the code could not be exchanged
  Received,           // the launcher has the code and takes it from here
};

// Sets `response` to `page` in `language` ("en", "ru" or "ua"; any other
// reads as "en"): the launcher's own fixed texts, never anything from the
// request.
void SetRedirectPage(httplib::Response& response, RedirectPage page, std::string_view language);

}  // namespace orvane::auth
