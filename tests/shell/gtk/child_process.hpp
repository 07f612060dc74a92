// A program started by a test, with pipes to its standard input and output,
// ended by the test (terminated if still running when destroyed).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

class ChildProcess {
 public:
  // Starts the program at path argv[0] with the test's environment. `keepFd`
  // >= 0 stays open in the child (for -displayfd style handshakes); `quiet`
  // sends the child's standard error to /dev/null.
  static std::optional<ChildProcess> Start(const std::vector<std::string>& argv, int keepFd = -1,
                                           bool quiet = false);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  // The next line of standard output, or nothing at end of output or timeout.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void Write(const std::string& text);
  // Exit status, or nothing if it has not ended within `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Terminate();
  pid_t Pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

// The full path of a program found on PATH, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// Reads one line from `fd` within `timeout` (for handshakes over a pipe).
std::optional<std::string> ReadLineFrom(int fd, std::chrono::milliseconds timeout);

// Runs a command through the shell and returns its standard output.
std::string CommandOutput(const std::string& command);

}  // namespace orvane::test
