// The command line a Windows child splits again (the round trip through a
// real child is in child_process_test.cpp); runs on every platform.
#include "platform/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatTheSplittingRulesWouldChange) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(a"b)", R"("a\"b")"},
      {R"(trailing\)", R"(trailing\)"},  // no quotes around it: the backslash stays literal
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {R"(\")", R"("\\\"")"},
      {R"(a\\b c)", R"("a\\b c")"},  // backslashes not before a quote stay as they are
      {"\xc3\xbc ber", "\"\xc3\xbc ber\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(QuoteWindowsArgument(argument), quoted);
}

TEST(WindowsCommandLine, ProgramIsAlwaysQuotedAndCannotHoldAQuote) {
  EXPECT_EQ(WindowsCommandLine(R"(C:\Java 17\bin\java.exe)", {"-jar", "", "a b"}).value(),
            R"("C:\Java 17\bin\java.exe" -jar "" "a b")");
  EXPECT_FALSE(WindowsCommandLine(R"(C:\a"b.exe)", {}));
}

}  // namespace
}  // namespace orvane::platform
