// The options every launcher program answers before it makes a window, a lock
// or a folder: --version and --help; anything it does not know is a usage error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::app {

// An option of one program that takes a value ("--port PORT").
struct ValueOption {
  std::string_view name;
  std::string_view valueName;
  std::string_view description;
};

// What to print, where, and the status to exit with.
struct CommandLineAnswer {
  int status = 0;
  std::string text;
  bool toStandardError = false;
};

// The answer when the arguments (program name excluded) ask for information or
// are wrong; nothing when the program should run.
std::optional<CommandLineAnswer> AnswerCommandLine(std::string_view program,
                                                   std::string_view version,
                                                   std::span<const std::string> arguments,
                                                   std::span<const ValueOption> valueOptions = {});

// Prints the answer and returns its status, for a program's main.
int Print(const CommandLineAnswer& answer);

}  // namespace orvane::app
