/*
 * Runs the real launcher program with Chromium on the private X server of DisplaySession, and
 * checks the window, the browser's command line, access to the bridge and how both programs end.
 * The fixture points ORVANE_APP_BROWSER at a wrapper script that records its arguments; the
 * launcher inherits that variable, so it has to be set before the start. Launcher then learns
 * address, port and token from the program's log, and the tests act on it through HTTP calls and X
 * window names. Log lines are consumed as they are read, so waits must follow the order in which
 * the lines are written.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_window/linux/x_windows.hpp"
#include "shell/gtk/child_process.hpp"
#include "shell/gtk/display_session.hpp"
#include "shell/gtk/x_stacking.hpp"
#include "support/temp_dir.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWindowTitle = "Orvane Launcher";

// Tests the condition before the time, so a slow last probe that succeeds still counts, and `done`
// runs at least once. The limit does not interrupt a probe that is under way.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// One run of the launcher program, its log merged into what the test reads.
class Launcher {
 public:
  static std::optional<Launcher> Start() {
    // The program's path is passed as $0, so the shell does not parse it as script text, and exec
    // puts the launcher in the shell's place: the exit status that Wait reports is the launcher's
    // own.
    auto child = ChildProcess::Start({"/bin/sh", "-c", "exec \"$0\" 2>&1", ORVANE_APP_WINDOW});
    if (!child) return std::nullopt;
    Launcher launcher(std::move(*child));
    const auto line = launcher.WaitForLine("listening on ", 30s);
    if (!line) return std::nullopt;
    launcher.address_ = line->substr(line->find("http://"));
    // For an address ending in :4321/?token=ab12 the text after the last colon is
    // 4321/?token=ab12, of which stoi takes 4321. The token is what follows the six characters of
    // token=, up to the end of the line, so it must come last there.
    launcher.port_ = std::stoi(launcher.address_.substr(launcher.address_.rfind(':') + 1));
    launcher.token_ = launcher.address_.substr(launcher.address_.find("token=") + 6);
    return launcher;
  }

  // The first line from now on that holds `text`.
  std::optional<std::string> WaitForLine(const std::string& text, std::chrono::seconds limit) {
    // Each read gets only the time that is left, so many unrelated lines cannot stretch the limit.
    // Lines that do not match are dropped and cannot be found by a later wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = process_.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!line) return std::nullopt;
      if (line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }

  httplib::Result Call(const std::string& method, const std::string& token,
                       httplib::Headers headers = {}) {
    // An empty `token` still sends the header, with no value. The result holds no reply if the
    // connection fails, so check it before reading the status.
    httplib::Client client("127.0.0.1", port_);
    headers.emplace("X-Orvane-Token", token);
    return client.Post(("/bridge/" + method).c_str(), headers, "[\"from the test\"]",
                       "application/json");
  }
  // As the page's close button does; the launcher may end before it answers.
  void Quit() { Call("runtime.Quit", token_); }
  std::optional<int> Wait(std::chrono::seconds limit) { return process_.Wait(limit); }

  const std::string& Address() const { return address_; }
  const std::string& Token() const { return token_; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  explicit Launcher(ChildProcess process) : process_(std::move(process)) {}
  ChildProcess process_;
  std::string address_, token_;
  int port_ = 0;
};

class AppWindowTest : public ::testing::Test {
 protected:
  // Skips the test where the X server, the bus or Chromium is not available. The wrapper is
  // written anew for each test, which also undoes a browser setting left by the test before.
  void SetUp() override {
    session_ = DisplaySession::Get();
    if (!session_) GTEST_SKIP() << DisplaySession::Unavailable();
    auto chromium = FindProgram("chromium");
    if (!chromium) GTEST_SKIP() << "Debian's chromium is needed for the app window";
    chromium_ = *chromium;
    useBrowser("");
  }

  // Chromium refuses to run as root with its sandbox, and --test-type keeps
  // the warning bar about that out of the window.
  void useBrowser(const std::string& extraFlags) {
    // The script writes only what the launcher passed, not the flags added here, and replaces the
    // file at each start, so arguments() shows the latest one. exec lets the browser take over the
    // process the launcher started. `extraFlags` goes in unquoted: empty text adds no argument,
    // and spaces separate several.
    const auto wrapper = session_->Folder() / "chromium-for-tests";
    WriteFile(wrapper, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments().string() + "'\nexec '" +
                           chromium_ + "' --no-sandbox --test-type " + extraFlags + " \"$@\"\n");
    ::chmod(wrapper.c_str(), 0755);
    ::setenv("ORVANE_APP_BROWSER", wrapper.c_str(), 1);
  }

  // The command line the browser was given, one argument a line.
  std::filesystem::path arguments() const { return session_->Folder() / "browser-arguments.txt"; }

  // Starts the launcher and waits until its page, in the window, has called it.
  std::optional<Launcher> startShown() {
    auto launcher = Launcher::Start();
    if (!launcher) return std::nullopt;
    if (!launcher->WaitForLine("[SIGNAL] Ready", 60s)) return std::nullopt;
    return launcher;
  }

  bool windowShown() {
    for (const auto& name : WindowNamesFromBottom()) {
      if (name == kWindowTitle) return true;
    }
    return false;
  }

  DisplaySession* session_ = nullptr;
  std::string chromium_;
};

TEST_F(AppWindowTest, TheWindowShowsThePageAndOnlyThePageCallsTheBridge) {
  auto launcher = startShown();
  ASSERT_TRUE(launcher) << "the page in the window never called the launcher";
  // The page's background photograph and texts, not only the window's colour.
  const auto picture = session_->Folder() / "app-window.png";
  // WaitForPaintedScreen is content with three colours, which a window without its page may
  // already have; asking again until there are more than 1000 waits for the photograph.
  EXPECT_TRUE(waitFor([&] { return session_->WaitForPaintedScreen(picture).colours > 1000; }, 60s))
      << "the window shows no page";
  EXPECT_TRUE(waitFor([&] { return windowShown(); }, 10s))
      << ::testing::PrintToString(WindowNamesFromBottom());

  // The window has its own profile and the launcher's size; the token stays
  // off the command line, which other programs can read.
  const auto given = ReadFile(arguments());
  // The newline at the end pins where the argument stops, so an address with anything after
  // window=app, such as a token, would not match.
  EXPECT_NE(given.find("--app=" + launcher->Origin() + "/?window=app\n"), std::string::npos)
      << given;
  EXPECT_NE(given.find("--user-data-dir=" +
                       (session_->Folder() / "cache/OrvaneLauncher/app-window").string() + "\n"),
            std::string::npos)
      << given;
  EXPECT_NE(given.find("--window-size=1280,720\n"), std::string::npos) << given;
  EXPECT_NE(given.find("--no-first-run\n"), std::string::npos) << given;
  EXPECT_EQ(given.find(launcher->Token()), std::string::npos) << "the token is on the command line";

  // The second row's token has the length of the real one, so comparing lengths would not be
  // enough to refuse it. The last two rows carry the right token, which leaves their extra header
  // as the reason for the 403.
  struct Refused {
    const char* why;
    std::string token;
    httplib::Headers headers;
  };
  const Refused refused[] = {
      {"no token", "", {}},
      {"another token", std::string(launcher->Token().size(), '0'), {}},
      {"another origin", launcher->Token(), {{"Origin", "http://evil.example"}}},
      {"another site's frame", launcher->Token(), {{"Sec-Fetch-Site", "cross-site"}}},
  };
  for (const auto& call : refused) {
    auto reply = launcher->Call("runtime.LogWarning", call.token, call.headers);
    ASSERT_TRUE(reply) << call.why;
    EXPECT_EQ(reply->status, 403) << call.why;
  }
  // The same method with the right token and no browser headers succeeds, which shows that the
  // refusals above were not due to the method or its body.
  auto answered = launcher->Call("runtime.LogWarning", launcher->Token());
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);

  // Quitting from the page closes the window too.
  launcher->Quit();
  EXPECT_EQ(launcher->Wait(30s), 0);
  EXPECT_TRUE(waitFor([&] { return !windowShown(); }, 10s)) << "the window stayed";
}

TEST_F(AppWindowTest, ClosingTheWindowEndsTheLauncher) {
  // The second browser outlives its last window, as Edge in background mode does.
  for (const std::string flags : {"", "--keep-alive-for-test"}) {
    // The wrapper has to be rewritten before the launcher starts. The launcher of the previous
    // round is gone by then; if it were still running, a new start would only bring its window
    // forward.
    useBrowser(flags);
    auto launcher = startShown();
    ASSERT_TRUE(launcher) << "the page in the window never called the launcher";
    // Repeated because the page can call the launcher before the window is listed under its title.
    // The first round that finds it sends the request and ends the wait.
    ASSERT_TRUE(waitFor([&] { return CloseWindowNamed(kWindowTitle); }, 10s));
    EXPECT_TRUE(launcher->WaitForLine("the app window's browser ended", 30s)) << flags;
    EXPECT_EQ(launcher->Wait(30s), 0) << flags;
  }
}

TEST_F(AppWindowTest, ASecondStartBringsTheWindowForward) {
  auto launcher = startShown();
  ASSERT_TRUE(launcher) << "the page in the window never called the launcher";
  ASSERT_TRUE(waitFor([&] { return windowShown(); }, 10s));
  XStacking stacking;
  stacking.Cover("cover");
  // The cover must really be on top here, or the check after the second start could pass without
  // that start having raised anything.
  ASSERT_EQ(WindowNamesFromBottom().back(), "cover");

  auto second = ChildProcess::Start({ORVANE_APP_WINDOW}, -1, true);
  ASSERT_TRUE(second);
  // The second start has to end by itself with status 0 while the first launcher keeps running;
  // that one is stopped further down.
  EXPECT_EQ(second->Wait(30s), 0);
  EXPECT_TRUE(waitFor([&] { return WindowNamesFromBottom().back() == kWindowTitle; }, 10s))
      << "the window stayed under the cover";

  launcher->Quit();
  EXPECT_EQ(launcher->Wait(30s), 0);
}

TEST_F(AppWindowTest, WithoutABrowserThePageOpensInTheSystemBrowser) {
  ::setenv("ORVANE_APP_BROWSER", (session_->Folder() / "no-such-browser").c_str(), 1);
  auto launcher = Launcher::Start();
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(waitFor([&] { return !session_->OpenedAddresses().empty(); }, 30s));
  // The list is kept for the whole test process, so this exact match also requires that no earlier
  // test opened an address. The address is the full one from the log, token included.
  EXPECT_EQ(session_->OpenedAddresses(), std::vector<std::string>{launcher->Address()});
  // The 17 characters skipped are the origin up to and including the colon before the port.
  httplib::Client client("127.0.0.1", std::stoi(launcher->Origin().substr(17)));
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  launcher->Quit();
  EXPECT_EQ(launcher->Wait(30s), 0);
}

}  // namespace
}  // namespace orvane::test
