// Runs outside programs (protoc, node) for the sync tests, with bounded waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct RunResult {
  int exitCode = -1;  // -1: killed after the time limit
  std::string out;
  std::string err;
};

// Runs argv[0] (searched in PATH) with `input` on its standard input and
// collects both outputs; kills it after `limit`.
RunResult Run(const std::vector<std::string>& argv, const std::string& input,
              std::chrono::seconds limit = std::chrono::seconds(60));

// A program running beside the test: its standard output is read line by line,
// closing its standard input asks it to end; the destructor ends it.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of output, or nothing at end of output or after `limit`.
  std::optional<std::string> ReadLine(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace orvane::test
