// What the player's browser shows once the redirect has reached the launcher:
// a small page of its own, with nothing loaded from elsewhere.
#pragma once

#include <httplib.h>

#include <string_view>

namespace orvane::auth {

// Sets `response` to the page with `heading` and `text`: the launcher's own
// fixed texts, never anything from the request.
void SetRedirectPage(httplib::Response& response, std::string_view heading, std::string_view text);

}  // namespace orvane::auth
