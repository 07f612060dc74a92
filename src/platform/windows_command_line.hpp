// The one text a Windows program receives for its arguments. The program
// splits it again (CommandLineToArgvW and the C runtime follow the same rules
// for what this writes), so every argument must come back unchanged: spaces,
// quotes, backslashes before a quote and empty arguments included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace orvane::platform {

// One argument as the splitting rules read it back.
std::string QuoteWindowsArgument(std::string_view argument);

// The program (always quoted, as the program name is split without escapes)
// followed by the quoted arguments; fails for a program name holding a quote,
// which no Windows file name can.
Result<std::string> WindowsCommandLine(std::string_view program,
                                       const std::vector<std::string>& arguments);

}  // namespace orvane::platform
