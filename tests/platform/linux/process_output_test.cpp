// The output copy of a child process: a real /bin/sh writing to both of its
// outputs, with our own standard output and error redirected so the test sees
// what still reaches them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Points descriptor `fd` somewhere else while it lives.
class Redirect {
 public:
  Redirect(int fd, int to) : fd_(fd), saved_(::dup(fd)) { ::dup2(to, fd); }
  ~Redirect() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }

 private:
  int fd_, saved_;
};

int openFile(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

TEST(ProcessOutput, BothOutputsGoToTheFileAndStillReachOurs) {
  test::TempDir dir;
  test::WriteFile(dir / "run.log", "the previous run\n");
  const int out = openFile(dir / "own-out"), err = openFile(dir / "own-err");
  Result<int> ran = 0;
  {
    Redirect o(STDOUT_FILENO, out), e(STDERR_FILENO, err);
    ran = RunProcess(
        {.program = "/bin/sh",
         .arguments = {"-c", "echo to-out; echo to-err >&2; printf 'no newline'; exit 4"},
         .outputCopy = dir / "run.log"});
  }
  ::close(out);
  ::close(err);
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 4) << "the exit status is kept";
  const auto copy = test::ReadFile(dir / "run.log");
  EXPECT_EQ(copy.find("the previous run"), std::string::npos) << "emptied for each run";
  EXPECT_NE(copy.find("to-out\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("to-err\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("no newline"), std::string::npos) << copy;
  EXPECT_EQ(copy.size(), std::string("to-out\nto-err\nno newline").size()) << copy;
  EXPECT_EQ(test::ReadFile(dir / "own-out"), "to-out\nno newline");
  EXPECT_EQ(test::ReadFile(dir / "own-err"), "to-err\n");
}

TEST(ProcessOutput, LargeOutputIsCopiedWhole) {
  test::TempDir dir;
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  Result<int> ran = 0;
  {
    Redirect o(STDOUT_FILENO, sink), e(STDERR_FILENO, sink);
    ran = RunProcess(
        {.program = "/bin/sh",
         .arguments = {"-c",
                       "head -c 3000000 /dev/zero | tr '\\0' o; head -c 1000000 /dev/zero "
                       "| tr '\\0' e >&2"},
         .environment = {"PATH=/usr/bin:/bin"},
         .outputCopy = dir / "run.log"});
  }
  ::close(sink);
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 0);
  const auto copy = test::ReadFile(dir / "run.log");
  EXPECT_EQ(copy.size(), 4000000u);
  EXPECT_EQ(std::count(copy.begin(), copy.end(), 'e'), 1000000);
}

// A launcher started from a desktop entry may have a closed pipe as its
// output; the copy goes on and the launcher is not ended by SIGPIPE.
TEST(ProcessOutput, OurOutputClosedDoesNotEndUs) {
  test::TempDir dir;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  Result<int> ran = 0;
  {
    Redirect o(STDOUT_FILENO, ends[1]);
    ran = RunProcess({.program = "/bin/sh",
                      .arguments = {"-c", "echo one; echo two"},
                      .outputCopy = dir / "run.log"});
  }
  ::close(ends[1]);
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(test::ReadFile(dir / "run.log"), "one\ntwo\n");
  sigset_t pending;
  sigpending(&pending);
  EXPECT_NE(sigismember(&pending, SIGPIPE), 1) << "no SIGPIPE left pending";
}

// A background process of the child that keeps the output open does not
// keep RunProcess waiting once the child has ended.
TEST(ProcessOutput, EndsWithTheChildNotItsBackgroundProcess) {
  test::TempDir dir;
  auto ran = RunProcess({.program = "/bin/sh",
                         .arguments = {"-c", "sleep 600 & echo $! > bg.pid; echo started"},
                         .environment = {"PATH=/usr/bin:/bin"},
                         .workingDir = dir.Path(),
                         .outputCopy = dir / "run.log"});
  const auto pid = std::stoi(test::ReadFile(dir / "bg.pid"));
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 0);
  EXPECT_EQ(test::ReadFile(dir / "run.log"), "started\n");
}

TEST(ProcessOutput, ACopyThatCannotBeCreatedStartsNothing) {
  test::TempDir dir;
  auto ran = RunProcess({.program = "/bin/sh",
                         .arguments = {"-c", "touch started"},
                         .workingDir = dir.Path(),
                         .outputCopy = dir / "missing-folder/run.log"});
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().Message().starts_with("open ")) << ran.error().Message();
  EXPECT_FALSE(fs::exists(dir / "started"));
}

}  // namespace
}  // namespace orvane::platform
