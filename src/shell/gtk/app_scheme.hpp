// Serves the embedded page from memory under the "orvane" URI scheme, which is
// registered as secure and CORS-enabled so that module scripts, fetch and
// crypto.subtle work as they do on https. Nothing listens on a port.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>
#include <string_view>

#include "shell/assets.hpp"

namespace orvane::shell::gtk {

inline constexpr const char* kAppScheme = "orvane";

// `assets` must outlive `context`; every file is sent with `policy`.
void RegisterAppScheme(WebKitWebContext* context, std::span<const Asset> assets,
                       std::string policy);

}  // namespace orvane::shell::gtk
