/*
 * Decides from the arguments alone whether a program should run, and builds the text to print when
 * it should not. AnswerCommandLine scans left to right, and the first argument that settles the
 * matter ends the scan; helpText supplies the option list for --help and for usage errors. Print
 * sends the answer to its stream and hands back the exit status.
 */
#include "app/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

namespace orvane::app {
namespace {

std::string helpText(std::string_view program, std::span<const ValueOption> valueOptions) {
  std::string text = fmt::format("Usage: {} [options]\n\nOptions:\n", program);
  for (const auto& option : valueOptions) {
    // The name and its value name are joined first so that both share one 18-character column:
    // "--port PORT" takes 11 and gets 7 spaces.
    text += fmt::format("  {:<18}{}\n", fmt::format("{} {}", option.name, option.valueName),
                        option.description);
  }
  text += fmt::format("  {:<18}{}\n", "--version", "print the version and exit");
  text += fmt::format("  {:<18}{}\n", "--help", "print this help and exit");
  return text;
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(std::string_view program,
                                                   std::string_view version,
                                                   std::span<const std::string> arguments,
                                                   std::span<const ValueOption> valueOptions) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--version")
      return CommandLineAnswer{0, fmt::format("{} {}\n", program, version)};
    if (argument == "--help" || argument == "-h") {
      return CommandLineAnswer{0, helpText(program, valueOptions)};
    }
    const bool takesValue = std::ranges::any_of(
        valueOptions, [&](const ValueOption& option) { return option.name == argument; });
    // Skips the value unread: if --port takes a value, the second word of "--port --help" counts
    // as that value, not as a request for help.
    if (takesValue && i + 1 < arguments.size()) {
      ++i;
      continue;
    }
    const std::string why = takesValue ? fmt::format("{}: {} needs a value\n", program, argument)
                                       : fmt::format("{}: unknown option {}\n", program, argument);
    return CommandLineAnswer{2, why + helpText(program, valueOptions), true};
  }
  return std::nullopt;
}

int Print(const CommandLineAnswer& answer) {
  std::FILE* stream = answer.toStandardError ? stderr : stdout;
  std::fwrite(answer.text.data(), 1, answer.text.size(), stream);
  std::fflush(stream);
  return answer.status;
}

}  // namespace orvane::app
