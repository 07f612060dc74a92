#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/process.hpp"

extern char** environ;

namespace orvane::platform {

namespace {
// Texts as other tools print them ("signal: killed").
std::string signalName(int sig) {
  switch (sig) {
    case SIGKILL:
      return "killed";
    case SIGTERM:
      return "terminated";
    case SIGINT:
      return "interrupt";
    case SIGSEGV:
      return "segmentation fault";
    case SIGABRT:
      return "aborted";
    default:
      return ::strsignal(sig) != nullptr ? ::strsignal(sig) : std::to_string(sig);
  }
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Starts `process` with the descriptor actions given (its working folder is
// added here) and destroys them; the child's id, or why it did not start.
Result<pid_t> spawn(const ProcessOptions& process, posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv{process.program.string()};
  argv.insert(argv.end(), process.arguments.begin(), process.arguments.end());
  std::vector<std::string> envp = process.environment;
  auto argPtrs = pointers(argv);
  auto envPtrs = pointers(envp);
  if (!process.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, process.workingDir.c_str());
  pid_t pid = 0;
  const int rc =
      posix_spawn(&pid, process.program.c_str(), &actions, nullptr, argPtrs.data(), envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return Fail(Errorf("fork/exec {}: {}", process.program.string(), std::strerror(rc))
                    .With(ProcessNotStarted{}));
  return pid;
}

struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Errors are dropped: a closed terminal or a full disk must not stop the game.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Our standard output may be a closed pipe (a launcher started from a desktop
// entry): writing to it must fail with EPIPE, not end the launcher. SIGPIPE is
// blocked for this thread while it copies, and one it raised is taken back.
class PipeSignalGuard {
 public:
  PipeSignalGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&old_, SIGPIPE) != 1 && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

 private:
  sigset_t old_{};
  bool wasPending_ = false;
};

// Copies the child's output pipes to our own descriptors and to the file
// until both pipes end. Once the child has ended, what is still readable is
// taken and the copy stops, so a background process of the child holding a
// pipe open cannot keep us waiting. Returns whether the child was reaped.
bool copyOutput(pid_t pid, OwnedFd (&pipes)[2], int file, int& status) {
  PipeSignalGuard guard;
  constexpr int kOwn[2] = {STDOUT_FILENO, STDERR_FILENO};
  constexpr std::size_t kAfterExitLimit = 1 << 20;
  char buffer[64 * 1024];
  bool reaped = false;
  std::size_t afterExit = 0;
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    pollfd fds[2];
    int which[2];
    nfds_t count = 0;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0) continue;
      fds[count] = {pipes[i].fd, POLLIN, 0};
      which[count++] = i;
    }
    const int ready = ::poll(fds, count, reaped ? 0 : 200);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0 && reaped) break;
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      OwnedFd& pipe = pipes[which[k]];
      const ssize_t n = ::read(pipe.fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        pipe.reset();
        continue;
      }
      writeAll(kOwn[which[k]], buffer, static_cast<std::size_t>(n));
      writeAll(file, buffer, static_cast<std::size_t>(n));
      if (reaped) afterExit += static_cast<std::size_t>(n);
    }
    if (reaped && afterExit > kAfterExitLimit) break;
    if (!reaped) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      while (done < 0 && errno == EINTR) done = ::waitpid(pid, &status, WNOHANG);
      reaped = done == pid;
    }
  }
  return reaped;
}
}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ClearEnvironmentValue(const std::string& name) {
  ::unsetenv(name.c_str());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

Result<int> RunProcess(const ProcessOptions& process) {
  // The copy's file and the read ends of the output pipes; the write ends go
  // to the child. Every descriptor is close-on-exec, so children started by
  // other threads meanwhile do not keep a pipe open.
  const bool copying = !process.outputCopy.empty();
  OwnedFd file, readEnds[2], writeEnds[2];
  if (copying) {
    file.fd = ::open(process.outputCopy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd < 0)
      return Fail(Errorf("open {}: {}", process.outputCopy.string(), std::strerror(errno))
                      .With(ProcessNotStarted{}));
    for (int i = 0; i < 2; ++i) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0)
        return Fail(Errorf("pipe: {}", std::strerror(errno)).With(ProcessNotStarted{}));
      readEnds[i].fd = ends[0];
      writeEnds[i].fd = ends[1];
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!process.inheritInput)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (copying) {
    posix_spawn_file_actions_adddup2(&actions, writeEnds[0].fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnds[1].fd, STDERR_FILENO);
  }
  auto spawned = spawn(process, actions);
  if (!spawned) return Fail(spawned.error());
  const pid_t pid = *spawned;

  int status = 0;
  bool reaped = false;
  if (copying) {
    writeEnds[0].reset();
    writeEnds[1].reset();
    reaped = copyOutput(pid, readEnds, file.fd, status);
  }
  while (!reaped && ::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail("wait {}: {}", process.program.string(), std::strerror(errno));
  }
  if (WIFSIGNALED(status)) return Fail("signal: {}", signalName(WTERMSIG(status)));
  return WEXITSTATUS(status);
}

namespace {

// The channel is one socket pair rather than two pipes: a send on a socket
// can refuse a child that has gone (MSG_NOSIGNAL) instead of raising SIGPIPE
// in the launcher. The child has its end as descriptors 3 and 4 both.
class PosixPipedProcess : public PipedProcess {
 public:
  PosixPipedProcess(pid_t pid, int channel) : pid_(pid), channel_(channel) {}
  ~PosixPipedProcess() override {
    Terminate();
    std::lock_guard lock(mu_);
    if (!reaped_) ::waitpid(pid_, nullptr, 0);
  }

  Result<> Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::send(channel_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail("send to the child: {}", std::strerror(errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  Result<std::size_t> Receive(std::span<char> buffer) override {
    for (;;) {
      const ssize_t n = ::recv(channel_.fd, buffer.data(), buffer.size(), 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail("receive from the child: {}", std::strerror(errno));
    }
  }

  Result<int> Wait() override {
    // Waited for without reaping, so that Terminate never signals a process
    // that has ended and whose number the system gave to another.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0) {
      if (errno != EINTR) return Fail("wait: {}", std::strerror(errno));
    }
    std::lock_guard lock(mu_);
    int status = 0;
    if (!reaped_) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      status_ = status;
    }
    if (WIFSIGNALED(status_)) return Fail("signal: {}", signalName(WTERMSIG(status_)));
    return WEXITSTATUS(status_);
  }

  void Terminate() override {
    std::lock_guard lock(mu_);
    if (!reaped_) ::kill(pid_, SIGTERM);
  }

 private:
  const pid_t pid_;
  OwnedFd channel_;
  std::mutex mu_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace

Result<std::unique_ptr<PipedProcess>> StartPipedProcess(const ProcessOptions& process) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return Fail(Errorf("socketpair: {}", std::strerror(errno)).With(ProcessNotStarted{}));
  OwnedFd ours(ends[0]), theirs(ends[1]);
  // Above the descriptors the child gets, so that placing it at 3 and 4
  // never overwrites it first.
  OwnedFd childEnd(::fcntl(theirs.fd, F_DUPFD_CLOEXEC, 10));
  if (childEnd.fd < 0)
    return Fail(Errorf("dup: {}", std::strerror(errno)).With(ProcessNotStarted{}));
  theirs.reset();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!process.outputCopy.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, process.outputCopy.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, childEnd.fd, 3);
  posix_spawn_file_actions_adddup2(&actions, childEnd.fd, 4);
  auto spawned = spawn(process, actions);
  if (!spawned) return Fail(spawned.error());
  const int channel = std::exchange(ours.fd, -1);
  return std::unique_ptr<PipedProcess>(new PosixPipedProcess(*spawned, channel));
}

}  // namespace orvane::platform
