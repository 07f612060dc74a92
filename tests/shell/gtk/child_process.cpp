/*
 * Starts programs with fork and exec, talks to them over pipes and collects their exit status,
 * with deadlines on reading and waiting. Start hands the parent's pipe ends to a ChildProcess;
 * ReadLine and ReadLineFrom share one line reader, the first keeping surplus bytes between calls.
 * Wait stores the status once the child is reaped, and Terminate and the destructor check it so
 * that they don't signal a process id that may belong to another process by then.
 */
#include "shell/gtk/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace orvane::test {

namespace {
using Clock = std::chrono::steady_clock;

int remainingMillis(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A passed deadline gives 0, because poll takes a negative timeout as waiting forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Appends what `fd` offers until a newline, end of output or the deadline.
std::optional<std::string> takeLine(int fd, std::string& buffered, Clock::time_point deadline) {
  for (;;) {
    // Looks in the buffer before polling, since one read can bring several lines: after "ab\ncd"
    // the call returns "ab" and "cd" waits for the next one.
    if (auto nl = buffered.find('\n'); nl != std::string::npos) {
      std::string line = buffered.substr(0, nl);
      buffered.erase(0, nl + 1);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, remainingMillis(deadline)) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffered.append(chunk, static_cast<std::size_t>(n));
  }
}
}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    auto end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    // An empty PATH entry, as in "/bin::/usr/bin", is skipped instead of being tried as "/name".
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, int keepFd,
                                                bool quiet) {
  int in[2], out[2];
  // Close-on-exec keeps these ends out of programs started later; dup2 in the child makes copies
  // without that flag.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::nullopt;
  }
  const int devNull = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  // Built before the fork, so the child allocates nothing before execv. The pointers borrow from
  // argv, and execv needs the closing null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    // The child goes when the test does, even if the test crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (devNull >= 0) ::close(devNull);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return std::nullopt;
  }
  // The parent has closed its copy of the child's output end, so reading meets end of output once
  // the child's side is gone.
  return ChildProcess(pid, in[1], out[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      in_(other.in_),
      out_(other.out_),
      buffered_(std::move(other.buffered_)),
      status_(other.status_) {
  // The emptied source must neither signal the child nor close the pipes when it is destroyed.
  other.pid_ = -1;
  other.in_ = other.out_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    Terminate();
    if (!Wait(std::chrono::seconds(10))) {
      ::kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  return takeLine(out_, buffered_, Clock::now() + timeout);
}

void ChildProcess::Write(const std::string& text) {
  (void)!::write(in_, text.data(), text.size());
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // A child ended by a signal is reported as the shell does it: SIGTERM, 15, gives 143. The
      // value is kept because waitpid can reap a child only once.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    if (done < 0 || Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ChildProcess::Terminate() {
  if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
}

std::optional<std::string> ReadLineFrom(int fd, std::chrono::milliseconds timeout) {
  std::string buffered;
  return takeLine(fd, buffered, Clock::now() + timeout);
}

std::string CommandOutput(const std::string& command) {
  // pclose, run by the pointer's deleter, also waits for the command to end.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string out;
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, n);
  return out;
}

}  // namespace orvane::test
