#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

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
}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

Result<int> RunProcess(const ProcessOptions& process) {
  std::vector<std::string> argv{process.program.string()};
  argv.insert(argv.end(), process.arguments.begin(), process.arguments.end());
  std::vector<std::string> envp = process.environment;
  auto argPtrs = pointers(argv);
  auto envPtrs = pointers(envp);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!process.inheritInput)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!process.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, process.workingDir.c_str());

  pid_t pid = 0;
  const int rc =
      posix_spawn(&pid, process.program.c_str(), &actions, nullptr, argPtrs.data(), envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Fail("fork/exec {}: {}", process.program.string(), std::strerror(rc));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail("wait {}: {}", process.program.string(), std::strerror(errno));
  }
  if (WIFSIGNALED(status)) return Fail("signal: {}", signalName(WTERMSIG(status)));
  return WEXITSTATUS(status);
}

}  // namespace orvane::platform
