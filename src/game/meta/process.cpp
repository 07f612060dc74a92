/*
 * Runs a program as a child process and blocks until it ends, turning a failed start or a bad end
 * into an error text. The folder change happens in the child, so the launcher keeps its own, and
 * the wait status is decoded into success, exit code or signal.
 */
#include "game/meta/process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace orvane::meta {

namespace {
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
      return ::strsignal(sig) ? ::strsignal(sig) : std::to_string(sig);
  }
}
}  // namespace

Result<> runAndWait(const ProcessSpec& spec) {
  // The arrays borrow the strings of spec, which must stay unchanged until the spawn returns; both
  // need a closing null pointer because posix_spawn takes no length.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const auto& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!spec.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.workDir.c_str());
  pid_t pid = 0;
  // posix_spawn returns its error code instead of setting errno, and it does not search PATH, so
  // program must be a path.
  const int err =
      ::posix_spawn(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return Fail("start {}: {}", spec.program, std::strerror(err));

  int status = 0;
  // A signal handled by the launcher can interrupt the wait with EINTR; without another try the
  // child would be left unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail("wait {}: {}", spec.program, std::strerror(errno));
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Fail("exit status {}", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return Fail("signal: {}", signalName(WTERMSIG(status)));
  return Fail("ended with wait status {}", status);
}

}  // namespace orvane::meta
