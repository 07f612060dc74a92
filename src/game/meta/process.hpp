// Starting a program with exactly the environment given, in a given working
// folder, with the launcher's own standard output and error, and waiting
// for it to end.
#pragma once

#include <string>
#include <vector>

#include "util/error.hpp"

namespace orvane::meta {

struct ProcessSpec {
  std::string program;
  std::vector<std::string> args;  // without the program itself
  std::vector<std::string> env;   // "NAME=value"; nothing else is passed on
  std::string workDir;
};

// Fails when the program cannot be started ("start <program>: ...") or ends
// other than with status 0 ("exit status 3", "signal: killed").
Result<> runAndWait(const ProcessSpec& spec);

}  // namespace orvane::meta
