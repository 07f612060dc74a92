// Texts for failed file-system calls in the form "<op> <path>: <reason>", and
// folder creation with the launcher's folder permissions.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::net {

Error osError(std::string_view op, std::string_view path, int code);

// Creates `dir` and every missing ancestor with permissions 0755 (less the
// process's mask). An existing folder is fine.
Result<> makeDirs(const std::string& dir);

}  // namespace orvane::net
