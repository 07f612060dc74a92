#include "platform/windows_command_line.hpp"

namespace orvane::platform {

std::string QuoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(argument);
  // Backslashes are literal unless a quote follows them: then each one is
  // doubled, and the quote itself escaped (or closing, at the end).
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

Result<std::string> WindowsCommandLine(std::string_view program,
                                       const std::vector<std::string>& arguments) {
  if (program.find('"') != std::string_view::npos)
    return Fail("program name {:?} holds a quote", program);
  std::string line = "\"" + std::string(program) + "\"";
  for (const auto& argument : arguments) line += " " + QuoteWindowsArgument(argument);
  return line;
}

}  // namespace orvane::platform
