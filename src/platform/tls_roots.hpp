// The authorities a TLS client trusts when none is pinned.
#pragma once

#include <string>

namespace orvane::platform {

// The system's root certificates as PEM, for gRPC. Empty where gRPC loads
// them itself (Linux); on Windows, where it cannot, the ROOT store's.
std::string SystemRootCertificates();

}  // namespace orvane::platform
