/*
 * Builds the message from the code's own text and attaches the code as payload; an errno value
 * first gets the generic category.
 */
#include "platform/system_error.hpp"

namespace orvane::platform {

Error SystemError(std::string_view op, std::string_view path, std::error_code code) {
  return Errorf("{} {}: {}", op, path, code.message()).With(SystemCode{code});
}

Error SystemError(std::string_view op, std::string_view path, int errnoValue) {
  return SystemError(op, path, std::error_code(errnoValue, std::generic_category()));
}

}  // namespace orvane::platform
