// A program running beside an integration test (the devworld, a launcher): its
// standard output and error are read line by line as they come, and it runs in
// a process group of its own so that everything it starts ends with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane::test {

class ChildProgram {
 public:
  // Starts argv[0] (a path) with `environment` ("NAME=value") as its whole
  // environment. Throws when it cannot be started.
  ChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  // Kills the group if anything of it still runs, then reaps the program.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  struct Line {
    std::size_t index;  // counted from the first line of output
    std::string text;
  };
  // The first line at `from` or later that contains `text`; nothing when the
  // output ends or `limit` passes first.
  std::optional<Line> WaitForLine(std::string_view text, std::chrono::seconds limit,
                                  std::size_t from = 0);
  // The exit status once the program has ended (-1 when a signal ended it);
  // nothing when it still runs after `limit`.
  std::optional<int> Wait(std::chrono::seconds limit);
  void Signal(int signal);
  // Everything written so far, for failure messages.
  std::string Output();

  pid_t Pid() const { return pid_; }

 private:
  void read();

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::string partial_;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace orvane::test
