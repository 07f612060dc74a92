// The real Microsoft sign-in as the flow's services: attempts are started and
// cancelled through auth::MicrosoftLogins, and each one that ends by itself
// comes back to the flow as a LoginEnded signal.
#pragma once

#include <functional>
#include <string>

#include "auth/settings.hpp"
#include "flow/services.hpp"
#include "flow/signals.hpp"

namespace orvane::flow {

// Fills the sign-in services. `afterEnd` runs once an attempt's end is posted
// (the launcher's window brought to the front); `pageLanguage`, asked at each
// start, names the language of the page the player's browser ends on. The
// attempts live as long as the last copy of those services.
void UseMicrosoftSignIn(Services& services, auth::Settings settings, SignalChannel& signals,
                        std::function<void()> afterEnd, std::function<std::string()> pageLanguage);

}  // namespace orvane::flow
