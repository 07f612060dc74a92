/*
 * Gives back an empty string, with no certificates gathered here.
 */
#include "platform/tls_roots.hpp"

namespace orvane::platform {

std::string SystemRootCertificates() {
  return "";
}

}  // namespace orvane::platform
