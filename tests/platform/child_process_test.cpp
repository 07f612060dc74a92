// Real child processes (the probe program): what the launcher hands a game or
// an installer arrives unchanged, on Linux and on Windows. On Windows the
// arguments travel as one command line that the child splits again; Wine
// splits it with Windows' own rules (CommandLineToArgvW), so the quoting is
// shown, but not how every other runtime a child might be built with splits it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "platform/text_encoding.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

const fs::path kProbe = PathFromUtf8(ORVANE_PLATFORM_PROBE);

nlohmann::json readJson(const fs::path& file) {
  return nlohmann::json::parse(test::ReadFile(file));
}

TEST(ChildProcess, EveryArgumentArrivesUnchanged) {
  test::TempDir dir;
  const std::vector<std::string> awkward = {
      "plain",
      "two words",
      "",
      "quote\"inside",
      "\"",
      "ends with a quote\"",
      "trailing\\",
      "C:\\Program Files\\Orvane\\",
      "two trailing\\\\",
      "\\\"already escaped\\\"",
      "back\\slash\\ inside",
      "tab\tand\nnewline",
      "\xc3\xbc"
      "ber \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd1\x96\xd1\x82 \xf0\x9f\x8e\xae",
      "-Dminecraft.client.jar=C:\\Users\\J\xc3\xbcrgen\\game dir\\client.jar",
      "{}",
  };
  // The program itself under a name with a space and non-ASCII letters.
  const fs::path program = dir /
                           "Pr\xc3\xbc"
                           "f ordner" /
                           kProbe.filename();
  fs::create_directories(program.parent_path());
  fs::copy_file(kProbe, program);
  const fs::path out = dir / "args.json";
  std::vector<std::string> arguments = {"args", out.string()};
  arguments.insert(arguments.end(), awkward.begin(), awkward.end());

  auto ran = RunProcess({.program = program, .arguments = arguments});
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 0);
  EXPECT_EQ(readJson(out).get<std::vector<std::string>>(), awkward);
}

TEST(ChildProcess, EnvironmentWorkingFolderAndExitStatus) {
  test::TempDir dir;
  const fs::path folder = dir / "sp\xc3\xa4ter ordner";
  fs::create_directories(folder);
  const std::vector<std::string> environment = {"ORVANE_TEST=wert=\xc3\xbc;x",
                                                "JAVA_HOME=" + (dir / "jre").string()};

  ASSERT_EQ(RunProcess({.program = kProbe,
                        .arguments = {"env", (dir / "env.json").string()},
                        .environment = environment})
                .value(),
            0);
  auto seen = readJson(dir / "env.json").get<std::vector<std::string>>();
  // Windows adds SystemRoot, without which a child cannot use the network;
  // Wine gives every process SystemDrive and its own WINE* entries.
  std::erase_if(seen, [](const std::string& e) {
    return e.starts_with("SystemRoot=") || e.starts_with("SystemDrive=") || e.starts_with("WINE");
  });
  std::ranges::sort(seen);
  EXPECT_EQ(seen, (std::vector<std::string>{environment[1], environment[0]}))
      << "exactly the given entries, nothing of ours";

  ASSERT_EQ(RunProcess({.program = kProbe,
                        .arguments = {"cwd", (dir / "cwd.txt").string()},
                        .workingDir = folder})
                .value(),
            0);
  EXPECT_EQ(fs::equivalent(PathFromUtf8(test::ReadFile(dir / "cwd.txt")), folder), true);

  EXPECT_EQ(RunProcess({.program = kProbe, .arguments = {"exit", "37"}}).value(), 37);

  auto missing = RunProcess({.program = dir / "no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("fork/exec ")) << missing.error().Message();
}

TEST(ChildProcess, OutputCopyHoldsBothOutputs) {
  test::TempDir dir;
  test::WriteFile(dir / "run.log", "the previous run\n");
  auto ran =
      RunProcess({.program = kProbe, .arguments = {"output"}, .outputCopy = dir / "run.log"});
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 4);
  std::string copy = test::ReadFile(dir / "run.log");
  std::erase(copy, '\r');
  EXPECT_EQ(copy, "to-out\nto-err\n");
}

// The browser's DevTools pipe: the child's C runtime finds the channel at its
// descriptors 3 and 4 (on Windows handed over in the start-up information).
TEST(ChildProcess, APipedChildTalksOverDescriptorsThreeAndFour) {
  auto started = StartPipedProcess({.program = kProbe, .arguments = {"channel"}});
  ASSERT_TRUE(started) << started.error().Message();
  auto& child = **started;
  ASSERT_TRUE(child.Send("hello\n"));
  std::string reply;
  char buffer[16];
  for (auto got = child.Receive(buffer); got && *got > 0; got = child.Receive(buffer))
    reply.append(buffer, *got);
  EXPECT_EQ(reply, "got hello\n");
  EXPECT_EQ(child.Wait().value(), 0);
}

}  // namespace
}  // namespace orvane::platform
