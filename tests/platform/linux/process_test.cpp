/*
 * Runs short shell commands through RunProcess and checks what the caller gets back. A program
 * that exits yields its status, even a nonzero one, while death by a signal or a failed start
 * yields an error.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

TEST(Process, ExitStatusWorkingFolderAndOnlyTheGivenEnvironment) {
  test::TempDir dir;
  auto ok = RunProcess({.program = "/bin/sh",
                        .arguments = {"-c", "pwd > where; env > envlist"},
                        .environment = {"JAVA_HOME=/opt/jre"},
                        .workingDir = dir.Path()});
  ASSERT_TRUE(ok) << ok.error().Message();
  EXPECT_EQ(*ok, 0);
  EXPECT_EQ(test::ReadFile(dir / "where"), dir.Path().string() + "\n");
  const auto env = test::ReadFile(dir / "envlist");
  EXPECT_NE(env.find("JAVA_HOME=/opt/jre\n"), std::string::npos) << env;
  // The added newline lets the first variable match too, and the search is tied to the start of a
  // line because a bare "HOME=" would be found inside "JAVA_HOME=".
  EXPECT_EQ(("\n" + env).find("\nHOME="), std::string::npos)
      << "nothing of ours passed on: " << env;
  EXPECT_EQ(("\n" + env).find("\nPATH="), std::string::npos) << env;

  auto failed = RunProcess({.program = "/bin/sh", .arguments = {"-c", "exit 3"}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, 3);

  // $$ is the shell's own process id, so the child kills itself.
  auto killed = RunProcess({.program = "/bin/sh", .arguments = {"-c", "kill -9 $$"}});
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error().Message(), "signal: killed");

  auto missing = RunProcess({.program = dir / "no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("fork/exec ")) << missing.error().Message();
  EXPECT_TRUE(missing.error().Is<ProcessNotStarted>()) << "told apart from a program that ran";
  EXPECT_FALSE(killed.error().Is<ProcessNotStarted>());
}

}  // namespace
}  // namespace orvane::platform
