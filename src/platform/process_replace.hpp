// Handing this process over to another program: a launcher's restart into
// its updated executable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace orvane::platform {

// Runs `program` with `arguments` (without the program name) and
// `environment` ("NAME=value" entries) in this process's place, with its
// standard streams. On POSIX the program replaces this process (exec: the
// same process, nothing of the old image kept), and the call returns only
// when that failed. Windows cannot replace a running program: there it is
// started beside this one and the call returns once it runs; the caller then
// ends without waiting for it.
Result<> ReplaceProcess(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment);

}  // namespace orvane::platform
