// Starting a program as a child process and waiting for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace orvane::platform {

struct ProcessOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;    // without the program name
  std::vector<std::string> environment;  // "NAME=value" entries, the whole environment
  std::filesystem::path workingDir;      // empty: the current folder
  bool inheritInput = false;             // otherwise standard input is the null device
  // Empty: standard output and error are inherited. Otherwise the file is
  // created or emptied and gets a copy of both, while they still reach ours.
  std::filesystem::path outputCopy{};
};

// Payload of RunProcess's error when the program never ran: it could not be
// started, or its output copy not created.
struct ProcessNotStarted {};

// Starts the program and waits until it ends. The exit status, or an error
// when it could not be started (or its output copy not created) or was ended
// by a signal. Nothing is done to the child but waiting: it, and whatever it
// starts, outlive a launcher that ends first.
Result<int> RunProcess(const ProcessOptions& process);

// A child process the launcher talks to over a channel of its own: the child
// reads what Send writes from its descriptor 3 and writes what Receive reads
// to its descriptor 4 (on Windows the C runtime's descriptors 3 and 4), the
// convention of Chromium's --remote-debugging-pipe. No other process holds
// the launcher's end, so nothing else can talk to the child this way.
class PipedProcess {
 public:
  virtual ~PipedProcess() = default;
  virtual Result<> Send(std::string_view bytes) = 0;
  // Up to buffer.size() bytes as they arrive; 0 once the child's end is closed.
  virtual Result<std::size_t> Receive(std::span<char> buffer) = 0;
  // Blocks until the child ends; its exit status, or an error when a signal
  // ended it.
  virtual Result<int> Wait() = 0;
  // Ends the child at once; nothing when it has ended already.
  virtual void Terminate() = 0;
};

// Starts `process` with such a channel. Standard input is the null device;
// standard output and error go to `process.outputCopy` alone when it is set,
// else they are inherited.
Result<std::unique_ptr<PipedProcess>> StartPipedProcess(const ProcessOptions& process);

// The current process's environment as "NAME=value" entries.
std::vector<std::string> CurrentEnvironment();

// Sets or removes a variable of this process's environment, for the C
// library's getenv and the processes started after it alike. Not thread-safe.
void SetEnvironmentValue(const std::string& name, const std::string& value);
void ClearEnvironmentValue(const std::string& name);

// The program's arguments without its name, in UTF-8, from main's `argc` and
// `argv` (Windows reads its wide command line instead, as argv there holds
// the ANSI code page's text).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace orvane::platform
