// A launcher killed with SIGKILL at random moments while it prepares the
// Fabric modpack, twenty times in a row, then left to prepare in peace: that
// last preparation must end "ready" with every file right and the session
// file as it was saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "demo_world.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

extern char** environ;

namespace orvane::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One driver process, in a process group of its own so that whatever it
// started (the Fabric installer) can be found after it is gone.
class Child {
 public:
  Child(const DemoWorld& world, const fs::path& logFile) {
    const auto host = world.Host().Settings();
    std::vector<std::string> args = {ORVANE_PREPARE_DRIVER,
                                     "--sync",
                                     world.SyncTarget(),
                                     "--meta",
                                     host.manifestBase,
                                     "--fabric",
                                     host.fabricMetaHost,
                                     "--static",
                                     host.runtime.staticHostBase,
                                     "--runtime-sha256",
                                     host.runtime.archiveSha256,
                                     "--config",
                                     world.ConfigDir().string(),
                                     "--modpack",
                                     kFabric};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    out_ = fds[0];
    if (rc != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(rc));
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // Waits up to `limit` for a line of output; "" when none came (or the
  // output ended).
  std::string Line(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto at = buffer_.find('\n'); at != std::string::npos) {
        std::string line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Waits up to `limit` for the driver's outcome line ("ready" or
  // "error: ..."), skipping what the programs it starts print.
  std::string Outcome(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      const std::string line = Line(left);
      if (line.empty() || line == "ready" || line.starts_with("error: ")) return line;
    }
  }

  // Kills the driver alone, as a task manager does.
  void Kill() { ::kill(pid_, SIGKILL); }

  // Exit status, or -signal.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    const pid_t group = pid_;
    pid_ = -1;
    group_ = group;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }

  // Processes the driver left behind in its group (reparented to this test,
  // which is their subreaper), waited for until all have ended.
  int ReapOrphans(std::chrono::seconds limit) {
    int reaped = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t got = ::waitpid(-group_, nullptr, WNOHANG);
      if (got > 0) {
        ++reaped;
        continue;
      }
      if (got < 0 && errno == ECHILD) return reaped;
      std::this_thread::sleep_for(20ms);
    }
    ::kill(-group_, SIGKILL);
    ADD_FAILURE() << "processes of a killed launcher still ran after " << limit.count() << " s";
    return reaped;
  }

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Parts of an install, one of which is removed before each run, so that runs
// are killed while downloading, unpacking the runtime or installing Fabric,
// not only while verifying.
std::vector<fs::path> removable(const DemoWorld& world) {
  return {world.GameRoot() / "assets/objects", world.GameRoot() / "libraries",
          world.GameDir(kFabric) / "mods",     world.CacheDir() / "jre",
          world.GameRoot() / "versions",       fs::path()};
}

TEST(KilledLauncher, TwentyKillsThenACleanPreparationEndsReady) {
  ::unsetenv("DISPLAY");
  test::LogCapture log;
  DemoWorld world(/*keyInFile=*/true);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test::TempDir logs;

  std::random_device device;
  const unsigned seed =
      std::getenv("ORVANE_KILL_SEED") != nullptr
          ? static_cast<unsigned>(std::strtoul(std::getenv("ORVANE_KILL_SEED"), nullptr, 10))
          : device();
  log::Info("kill test seed {} (ORVANE_KILL_SEED={} repeats it)", seed, seed);
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  const auto parts = removable(world);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  // How long a preparation after each removal takes, learnt from runs that
  // finished before their moment; kills land uniformly within it.
  std::vector<int> span(parts.size(), 4000);

  int killed = 0, finishedFirst = 0, orphans = 0, partial = 0;
  for (int run = 0; run < 20; ++run) {
    const std::size_t part = run == 0 ? parts.size() - 1 : pick(random);
    std::error_code ec;
    if (!parts[part].empty()) fs::remove_all(parts[part], ec);
    const int delay = std::uniform_int_distribution<int>(0, span[part])(random);
    const fs::path logFile = logs / ("run-" + std::to_string(run) + ".log");
    Child child(world, logFile);
    ASSERT_EQ(child.Line(180s), "selecting") << "run " << run << ": " << test::ReadFile(logFile);
    const auto from = std::chrono::steady_clock::now();
    const std::string early = child.Outcome(std::chrono::milliseconds(delay));
    if (early.empty()) {
      child.Kill();
      ++killed;
    } else {
      ++finishedFirst;
      span[part] =
          std::max(50, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - from)
                                            .count() *
                                        9 / 10));
    }
    const int status = child.Wait();
    const int left = child.ReapOrphans(120s);
    orphans += left;
    // A kill may leave a fetch cut short or a replacement half written, but
    // only beside the file's name: under its name a file is absent or right.
    const auto install = world.CheckModpack(kFabric);
    partial += static_cast<int>(install.leftovers.size());
    log::Info(
        "kill run {}: removed {}, kill after {} ms, {}, {} left behind, {}", run,
        parts[part].empty() ? "nothing" : parts[part].lexically_relative(world.CacheDir()).string(),
        delay, early.empty() ? "killed" : "finished first: " + early, left, install.Describe());
    if (!early.empty()) EXPECT_EQ(early, "ready") << "status " << status;
    EXPECT_TRUE(install.SoundAfterKill()) << "run " << run << ": " << install.Describe();
    EXPECT_TRUE(world.SessionIntact()) << "run " << run;
  }
  log::Info(
      "kill test: {} killed, {} finished before their moment, {} processes left behind, {} partial "
      "fetches left beside their names",
      killed, finishedFirst, orphans, partial);
  RecordProperty("killed", killed);
  EXPECT_GE(killed, 10) << "most runs are killed while they work";

  Child clean(world, logs / "clean.log");
  EXPECT_EQ(clean.Line(180s), "selecting");
  const std::string outcome = clean.Outcome(600s);
  EXPECT_EQ(outcome, "ready") << test::ReadFile(logs / "clean.log");
  EXPECT_EQ(clean.Wait(), 0);
  clean.ReapOrphans(60s);

  const auto install = world.CheckModpack(kFabric);
  EXPECT_TRUE(install.Complete()) << install.Describe();
  EXPECT_GT(install.checked, 300);
  EXPECT_TRUE(world.SessionIntact());
}

}  // namespace
}  // namespace orvane::reliability
