/*
 * Checks a child process that talks to us over a channel separate from its standard outputs.
 * startShell starts a script and receiveAll drains the channel to its end, after which the tests
 * look at the exit status, the output copy and calls made once the child is gone.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

std::unique_ptr<PipedProcess> startShell(const std::string& script,
                                         const std::filesystem::path& output = {}) {
  ProcessOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  options.environment = CurrentEnvironment();
  options.outputCopy = output;
  auto started = StartPipedProcess(options);
  EXPECT_TRUE(started) << (started ? "" : started.error().Message());
  // A failed start is recorded above without ending the test, so callers must check for null
  // before using the child.
  return started ? std::move(*started) : nullptr;
}

std::string receiveAll(PipedProcess& child) {
  std::string out;
  std::array<char, 7> buffer{};  // small, so a message comes in pieces
  for (;;) {
    auto got = child.Receive(buffer);
    // An error and the end of the channel both stop the loop, and the caller gets whatever came
    // before.
    if (!got || *got == 0) return out;
    out.append(buffer.data(), *got);
  }
}

TEST(PipedProcess, TheChildReadsDescriptorThreeAndWritesFour) {
  test::TempDir folder;
  auto child = startShell(
      "read line <&3; echo \"got $line\" >&4; echo to-stdout; echo to-stderr >&2; exit 3",
      folder / "output.txt");
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->Send("hello over the channel\n"));
  // The reply is 27 bytes, so the 7-byte buffer needs at least four receives.
  EXPECT_EQ(receiveAll(*child), "got hello over the channel\n");
  EXPECT_EQ(child->Wait(), 3);
  EXPECT_EQ(test::ReadFile(folder / "output.txt"), "to-stdout\nto-stderr\n");
  // Ending a child that has ended, and sending to it, are harmless.
  child->Terminate();
  EXPECT_FALSE(child->Send("anyone?"));
}

TEST(PipedProcess, TerminateEndsAWaitingChild) {
  // exec puts sleep in the shell's place, so the signal reaches sleep itself and no process is
  // left behind.
  auto child = startShell("exec sleep 60");
  ASSERT_TRUE(child);
  child->Terminate();
  auto status = child->Wait();
  // Death by a signal is an error, not an exit status.
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Message(), "signal: terminated");
  EXPECT_EQ(receiveAll(*child), "");
}

TEST(PipedProcess, AMissingProgramIsNotStarted) {
  ProcessOptions options;
  options.program = "/no/such/program";
  auto started = StartPipedProcess(options);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().Is<ProcessNotStarted>());
}

}  // namespace
}  // namespace orvane::platform
