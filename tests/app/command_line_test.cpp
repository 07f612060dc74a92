/*
 * Checks how AnswerCommandLine sorts arguments: an answer carries the text, the stream and the
 * exit status to end with, and no answer means that the program should run.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::app {
namespace {

const ValueOption kPort{"--port", "PORT", "serve on PORT"};

// Offers --port as the program's one extra option, passed as a span of length one over kPort.
std::optional<CommandLineAnswer> answer(std::vector<std::string> arguments) {
  return AnswerCommandLine("orvane-browser", "0.1.86", arguments, std::span(&kPort, 1));
}

TEST(CommandLine, VersionAndHelpGoToStandardOutputWithStatusZero) {
  // --port takes "80" as its value, so the scan goes on to --version instead of refusing a stray
  // word.
  auto version = answer({"--port", "80", "--version"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 0);
  EXPECT_FALSE(version->toStandardError);
  EXPECT_EQ(version->text, "orvane-browser 0.1.86\n");

  auto help = answer({"--help"});
  ASSERT_TRUE(help);
  EXPECT_EQ(help->status, 0);
  EXPECT_FALSE(help->toStandardError);
  EXPECT_NE(help->text.find("Usage: orvane-browser"), std::string::npos);
  EXPECT_NE(help->text.find("--port PORT"), std::string::npos);
  EXPECT_NE(help->text.find("--version"), std::string::npos);
}

TEST(CommandLine, RunsWithNoArgumentsOrItsOwnOptions) {
  EXPECT_FALSE(answer({}));
  EXPECT_FALSE(answer({"--port", "8080"}));
  // With the option list left out, an empty command line still means run.
  EXPECT_FALSE(AnswerCommandLine("orvane", "0.1.86", std::vector<std::string>{}));
}

TEST(CommandLine, UsageErrorsPrintTheHelpToStandardErrorWithStatusTwo) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--verbose"}, "orvane-browser: unknown option --verbose\n"},
      {{"stray"}, "orvane-browser: unknown option stray\n"},
      {{"--port"}, "orvane-browser: --port needs a value\n"},
  };
  for (const auto& [arguments, first] : cases) {
    auto wrong = answer(arguments);
    ASSERT_TRUE(wrong) << first;
    EXPECT_EQ(wrong->status, 2);
    EXPECT_TRUE(wrong->toStandardError);
    // Only the beginning is compared, because the help follows the error line in the same text.
    EXPECT_TRUE(wrong->text.starts_with(first)) << wrong->text;
    EXPECT_NE(wrong->text.find("Usage: orvane-browser"), std::string::npos);
  }
  // A program without --port does not accept it.
  auto port = AnswerCommandLine("orvane", "0.1.86", std::vector<std::string>{"--port", "1"});
  ASSERT_TRUE(port);
  EXPECT_EQ(port->status, 2);
}

}  // namespace
}  // namespace orvane::app
