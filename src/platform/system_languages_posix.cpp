/*
 * Hands the shared parser the process's own environment through getenv.
 */
#include <cstdlib>

#include "platform/system_languages.hpp"

namespace orvane::platform {

std::vector<std::string> SystemLanguages() {
  return SystemLanguages([](const char* name) { return std::getenv(name); });
}

}  // namespace orvane::platform
