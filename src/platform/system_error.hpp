// Errors of system calls: the system's text for the reader, the system's code
// for the code that decides what to do, so nothing above matches error text.
#pragma once

#include <string_view>
#include <system_error>

#include "util/error.hpp"

namespace orvane::platform {

// Payload: the code the system gave for a failed call.
struct SystemCode {
  std::error_code code;
};

// Payload: nothing is at the path.
struct NotFound {};

// Payload: something is already at the name a file was to get.
struct AlreadyExists {};

// Payload: a link stood where a file or folder was opened without following
// links.
struct LinkRefused {};

// "<op> <path>: <the system's text for code>", carrying the code.
Error SystemError(std::string_view op, std::string_view path, std::error_code code);

// The same for an errno value.
Error SystemError(std::string_view op, std::string_view path, int errnoValue);

// Whether `error`, or any error it wraps, is a system call that found the
// disk full or the user's quota used up.
bool IsDiskFull(const Error& error);

}  // namespace orvane::platform
