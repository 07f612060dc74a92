/*
 * Starts a program with posix_spawn, collects its output through one pipe on a reader thread, and
 * lets a test wait for a line or for the exit. The reader fills lines_ and partial_ under mu_ and
 * signals changed_; WaitForLine and Output read them under the same lock. The end of output
 * (ended_) and the end of the process (reaped_) are separate events and can come in either order.
 * The destructor kills the group before joining the reader, which finishes only when no process
 * holds the pipe's write end.
 */
#include "child_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvane::test {

namespace {

// The result points into the strings of items, so items must outlive it unchanged. The closing
// null is how posix_spawn finds the end of the array.
std::vector<char*> pointers(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  int fds[2];
  // Close-on-exec keeps the two pipe ends themselves out of any child; the dup2 copies on 1 and 2
  // below do not carry the flag and stay open.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 asks for a new group whose id is the child's own pid, which is what lets the
  // destructor signal -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  auto args = pointers(argv);
  auto env = pointers(environment);
  // The error comes back as the return value, not in errno, and argv[0] is used as a path without
  // a search of PATH.
  const int rc = ::posix_spawn(&pid_, argv.at(0).c_str(), &actions, &attr, args.data(), env.data());
  // After this cleanup the parent closes its own write end; while that stayed open, the reader
  // would never see the end of output.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  out_ = fds[0];
  reader_ = std::thread([this] { read(); });
}

ChildProgram::~ChildProgram() {
  // The group carries the program's id; whatever of it still runs ends now.
  ::kill(-pid_, SIGKILL);
  if (!Wait(std::chrono::seconds(30))) ::kill(pid_, SIGKILL);
  // The reader still uses out_ until it is joined, so the descriptor is closed only afterwards.
  reader_.join();
  ::close(out_);
}

void ChildProgram::read() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Locked only once the blocking read has returned, so a silent program does not hold up
    // WaitForLine or Output.
    std::lock_guard lock(mu_);
    if (n <= 0) {
      // A last line without a line break still counts as a line.
      if (!partial_.empty()) lines_.push_back(std::move(partial_));
      ended_ = true;
      changed_.notify_all();
      return;
    }
    partial_.append(buf, static_cast<std::size_t>(n));
    // One chunk may hold several lines or stop inside one: "ab\ncd" adds the line ab and leaves cd
    // for the next read.
    for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
    changed_.notify_all();
  }
}

std::optional<ChildProgram::Line> ChildProgram::WaitForLine(std::string_view text,
                                                            std::chrono::seconds limit,
                                                            std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mu_);
  // The index survives each wait, so a wake-up searches only the lines added since; lines_ only
  // grows, so it stays valid.
  for (std::size_t i = from;;) {
    for (; i < lines_.size(); ++i) {
      if (lines_[i].find(text) != std::string::npos) return Line{i, lines_[i]};
    }
    if (ended_) return std::nullopt;
    // Lines that arrived just as the time ran out are still searched: a timeout gives up only when
    // none are left unread.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && i == lines_.size()) {
      return std::nullopt;
    }
  }
}

std::optional<int> ChildProgram::Wait(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reaped_) {
    // waitpid has no time limit, so it is polled every 20 ms. A process can be reaped only once,
    // so later calls answer from status_.
    const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == pid_ || (got < 0 && errno != EINTR)) {
      reaped_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void ChildProgram::Signal(int signal) {
  ::kill(pid_, signal);
}

std::string ChildProgram::Output() {
  std::lock_guard lock(mu_);
  std::string all;
  for (const auto& l : lines_) all += l + "\n";
  return all + partial_;
}

}  // namespace orvane::test
