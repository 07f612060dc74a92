// The identity services' failures by name, for the devworld's command line:
// each name sets one field of Behaviour, e.g. "xsts-child-account".
#pragma once

#include <string>
#include <string_view>

#include "identity/identity_services.hpp"
#include "util/error.hpp"

namespace orvane::devworld::identity {

Result<> ApplyIdentityFault(Behaviour& behaviour, std::string_view name);
// The known names, comma-separated, for help texts.
std::string IdentityFaultNames();

}  // namespace orvane::devworld::identity
