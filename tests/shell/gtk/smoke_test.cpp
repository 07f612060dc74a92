// The smoke program as a user starts it: a real process on the embedded page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <sstream>

#include "shell/gtk/child_process.hpp"
#include "shell/gtk/display_session.hpp"
#include "support/temp_dir.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// The checks lean on the order of the probe's output: the first line must carry the drawing time
// and the second the answers to the calls. The program then stays up until it reads "quit", and
// exit code 0 counts as a clean end.
TEST(GtkSmoke, DrawsTheBootstrapScreenAnswersCallsAndQuitsCleanly) {
  auto* session = DisplaySession::Get();
  if (!session) GTEST_SKIP() << DisplaySession::Unavailable();

  auto smoke = ChildProcess::Start({ORVANE_GTK_SMOKE, "--probe"});
  ASSERT_TRUE(smoke);
  std::vector<std::string> lines;
  for (;;) {
    auto line = smoke->ReadLine(120s);
    ASSERT_TRUE(line) << "the probe ended early after: " << testing::PrintToString(lines);
    // The ready line is stored before the loop ends, so a failure prints everything read so far.
    lines.push_back(*line);
    if (*line == "probe: ready") break;
  }
  std::smatch drawn;
  ASSERT_TRUE(std::regex_search(lines[0], drawn, std::regex("first state drawn after (\\d+) ms")))
      << lines[0];
  std::cerr << "[ measured ] " << lines[0] << "; " << lines[1] << "\n";
  // {"both":..,"second":..}: the second call does not wait for the blocked one.
  EXPECT_NE(lines[1].find("\"second\""), std::string::npos) << lines[1];

  // The screenshot has to come before "quit" is written, while the window is still on the screen.
  const auto shot = session->WaitForPaintedScreen(session->Folder() / "smoke.png");
  EXPECT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.height, 720);
  EXPECT_GT(shot.colours, 2) << "the window looks blank";

  smoke->Write("quit\n");
  EXPECT_EQ(smoke->Wait(60s), 0);
}

TEST(GtkSmoke, ARussianSystemShowsTheRussianTexts) {
  if (!DisplaySession::Get()) GTEST_SKIP() << DisplaySession::Unavailable();
  if (!FindProgram("env")) GTEST_SKIP() << "env is missing";
  // LANG alone, and LANGUAGE, which comes before an English LANG.
  const std::vector<std::string> systems[] = {
      {"-u", "LANGUAGE", "LANG=ru_RU.UTF-8"},
      {"LANGUAGE=ru_RU.UTF-8", "LANG=en_US.UTF-8"},
  };
  for (const auto& system : systems) {
    // Index 1 tells the two runs apart: "LANGUAGE" for the first, "LANG=en_US.UTF-8" for the
    // second.
    SCOPED_TRACE(system[1]);
    // A fresh web view storage: no language chosen on the page before.
    TempDir home;
    // LC_ALL and LC_MESSAGES outrank LANG, so values inherited from the tester's session would
    // hide the one set here. The first system starts with another "-u", and env takes options only
    // before assignments, so the system's entries go ahead of the XDG ones.
    std::vector<std::string> argv{*FindProgram("env"), "-u", "LC_ALL", "-u", "LC_MESSAGES"};
    argv.insert(argv.end(), system.begin(), system.end());
    argv.insert(argv.end(),
                {"XDG_DATA_HOME=" + (home / "data").string(),
                 "XDG_CACHE_HOME=" + (home / "cache").string(), ORVANE_GTK_SMOKE, "--probe"});
    auto smoke = ChildProcess::Start(argv);
    ASSERT_TRUE(smoke);
    std::string language;
    // If the output ends before the ready line, `language` keeps what was seen, or stays empty,
    // and the comparison below fails.
    while (auto line = smoke->ReadLine(120s)) {
      if (line->starts_with("probe: language")) language = *line;
      if (*line == "probe: ready") break;
    }
    EXPECT_EQ(language, "probe: language \"ru Продолжить\"");
    smoke->Write("quit\n");
    EXPECT_EQ(smoke->Wait(60s), 0);
  }
}

TEST(GtkSmoke, WithoutADisplayTheShellFailsWithItsError) {
  if (!FindProgram("env")) GTEST_SKIP() << "env is missing";
  // With both variables unset, GTK has neither an X nor a Wayland display to connect to. The shell
  // merges stderr into stdout, so the error text arrives with the lines read below.
  auto smoke = ChildProcess::Start({*FindProgram("env"), "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                    "sh", "-c", std::string(ORVANE_GTK_SMOKE) + " 2>&1"});
  ASSERT_TRUE(smoke);
  std::string output;
  while (auto line = smoke->ReadLine(60s)) output += *line + "\n";
  EXPECT_EQ(smoke->Wait(60s), 1);
  EXPECT_NE(output.find("Error: unable to open the display"), std::string::npos) << output;
}

}  // namespace
}  // namespace orvane::test
