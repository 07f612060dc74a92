/*
 * Runs other programs for tests with redirected standard streams and a time limit on waiting for
 * them. Run handles a program from start to end: it supplies the input, collects both outputs and
 * returns the exit code. Child keeps a program running with pipes to its input and output, from
 * which ReadLine takes one line at a time. Both start it through spawn and end it through
 * waitExit.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace orvane::test {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into argv's own strings, which outlive the call, and the list must end with a
// null. The program is looked up in PATH.
pid_t spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

// Polls every 10 ms, as waitpid has no time limit of its own. A program ended by a signal and one
// killed at the deadline both give -1.
int waitExit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Collects the killed process, which would otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
}

// Reads everything from `fd` until end of file or the deadline.
void drain(int fd, std::string& into, Clock::time_point deadline) {
  char buf[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& input,
              std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  // The input goes through a file and the error output into one, so only the
  // standard output needs reading while the program runs.
  char inName[] = "/tmp/orvane-run-in-XXXXXX";
  char errName[] = "/tmp/orvane-run-err-XXXXXX";
  const int inFd = mkstemp(inName);
  const int errFd = mkstemp(errName);
  if (inFd < 0 || errFd < 0) throw std::runtime_error("cannot make temporary files");
  if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write input");
  }
  // The child's descriptor shares this file offset, so without the rewind it would start reading
  // at the end of the input.
  lseek(inFd, 0, SEEK_SET);
  int outPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  const pid_t pid = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end is open, drain would never see the end of the output.
  close(outPipe[1]);
  close(inFd);

  RunResult result;
  // Reading comes before waiting: a program that fills the pipe blocks until someone reads, and
  // would not exit.
  drain(outPipe[0], result.out, deadline);
  close(outPipe[0]);
  result.exitCode = waitExit(pid, deadline);
  lseek(errFd, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = read(errFd, buf, sizeof buf)) > 0;) result.err.append(buf, n);
  close(errFd);
  unlink(inName);
  unlink(errName);
  return result;
}

Child::Child(const std::vector<std::string>& argv) {
  int inPipe[2], outPipe[2];
  // Close-on-exec keeps these descriptors out of started programs; the dup2 copies on 0 and 1 do
  // not inherit the flag.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  pid_ = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(inPipe[0]);
  close(outPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
}

Child::~Child() {
  // End of input tells a program that reads it to finish; one that does not is killed after ten
  // seconds.
  if (in_ >= 0) close(in_);
  waitExit(pid_, Clock::now() + std::chrono::seconds(10));
  if (out_ >= 0) close(out_);
}

std::optional<std::string> Child::ReadLine(std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  char buf[1024];
  for (;;) {
    // One read may bring several lines: from "a\nb\nc" this returns "a" and keeps "b\nc" for later
    // calls.
    if (auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    const ssize_t n = read(out_, buf, sizeof buf);
    // An unfinished last line stays in pending_ and is not returned.
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace orvane::test
