// What every shell does, whatever its backend: checked through a backend that
// only records what the base asks of it.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "shell/assets.hpp"
#include "shell/shell.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::shell {
namespace {

using namespace std::chrono_literals;

// Stands in for a window: Run in the base class calls open and loop, which note their turn in
// events_, while `opened` collects the addresses the base let through to the browser. Tests can
// therefore check the base's decisions and order without a display.
class RecordingShell : public Shell {
 public:
  platform::EnvironmentInfo Environment() override { return {"dev", "linux", "amd64"}; }
  void Quit() override {}
  void WindowMinimise() override {}
  void WindowPresent() override {}
  void WindowToggleMaximise() override {}

  // The start-up hook notes from its own thread while the loop notes from the thread that called
  // Run, so the list is locked.
  void Note(std::string event) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }

  // Stands for success unless a test puts a failure here before calling Run.
  Result<> openResult;
  std::optional<Window> shown;
  std::vector<std::string> opened;
  // The loop runs until the start-up hook lets it end, as a window would.
  std::promise<void> startupRan;

 protected:
  void openInBrowser(const std::string& url) override { opened.push_back(url); }
  Result<> open(const Options& options) override {
    // Copied, so that it can still be checked when the Options passed to Run were a temporary.
    shown = options.window;
    Note("open");
    return openResult;
  }
  void loop() override {
    Note("loop");
    // A promise gives out its future only once, so one RecordingShell can go through the loop a
    // single time; a second time would throw. If the hook never signals, the extra note after 30
    // seconds makes the order check fail instead of hanging.
    if (startupRan.get_future().wait_for(30s) != std::future_status::ready) Note("no start-up");
    Note("closed");
  }
  // Builds a pointer to this shell that owns nothing, so dropping it does not delete the shell,
  // which the tests keep on the stack. The shell has to outlive every use of it.
  std::shared_ptr<Runtime> hookRuntime() override { return {std::shared_ptr<Runtime>(), this}; }

 private:
  std::mutex mu_;
  std::vector<std::string> events_;
};

TEST(ShellPolicy, OriginLeavesOutPathAndParameters) {
  EXPECT_EQ(OriginOf("https://login.example/oauth2/authorize?code=secret"),
            "https://login.example");
  // A "?" directly after the port ends the origin as well, even with no slash before it.
  EXPECT_EQ(OriginOf("http://127.0.0.1:4000?state=s"), "http://127.0.0.1:4000");
  EXPECT_EQ(OriginOf("orvane://app/"), "orvane://app");
  // Without "//" there is no host to keep, so only the scheme remains.
  EXPECT_EQ(OriginOf("about:blank"), "about");
  EXPECT_EQ(OriginOf(""), "");
}

TEST(ShellPolicy, ThePageShowsImagesOnlyFromItselfAndItsSources) {
  const std::string frames = "frame-ancestors 'none'; frame-src 'none'; child-src 'none'";
  // The trailing slash of the first source is dropped; the second passes as it is.
  EXPECT_EQ(PagePolicy({"https://orvane.example/", "https://crafatar.com"}),
            frames + "; img-src 'self' data: https://orvane.example https://crafatar.com");
  // The path /news is cut off, and the empty source adds nothing, not even a space.
  EXPECT_EQ(PagePolicy({"http://127.0.0.1:4000/news", ""}),
            frames + "; img-src 'self' data: http://127.0.0.1:4000");
  // Nothing that is not a web origin reaches the policy, whatever the settings say.
  EXPECT_EQ(PagePolicy({"file:///home", "https://a.example; script-src *", "*"}),
            frames + "; img-src 'self' data:");
}

TEST(ShellPolicy, OnlyWebAddressesReachTheSystemBrowser) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://community.example/news", true},
      {"http://127.0.0.1:4000/", true},
      {"HTTPS://community.example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"httpx://community.example/", false},
      {"ftp://community.example/", false},
      {" https://community.example/", false},
      {"//community.example/", false},
      {"--help", false},
      {"", false},
  };
  // Each case gets a new shell and a new log, so what one address left behind cannot satisfy the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    RecordingShell shell;
    test::LogCapture logs;
    shell.BrowserOpenURL(c.url);
    // An accepted address is passed on unchanged: HTTPS in capitals is recognised and stays in
    // capitals.
    EXPECT_EQ(shell.opened,
              c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_EQ(logs.Contains("only http and https addresses are opened"), !c.opened) << logs.All();
  }
}

TEST(ShellPolicy, OnlyExistingFilesAtAbsolutePathsOpenAsFileAddresses) {
  test::TempDir dir;
  // The space, "#" and "%" must come out as %20, %23 and %25. Left as it is, "#" would begin a
  // fragment and cut the file name short.
  const auto log = dir / "run log #1%.log";
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(log) << "game output";
  // Windows' C:\x is file:///C:/x.
  const std::string folderAddress =
      (dir.Path().has_root_name() ? "file:///" : "file://") + dir.Path().generic_string();
  struct Case {
    std::filesystem::path path;
    std::string opened;  // empty: refused
  };
  std::vector<Case> cases = {
      {log, folderAddress + "/run%20log%20%231%25.log"},
      {dir / "missing.log", ""},
      {dir.Path(), ""},
      {"relative/run.log", ""},
  };
  // mingw-w64's std::filesystem makes no links; the platform's tests show
  // links refused on Windows.
  std::error_code noLinks;
  // The error_code form does not throw. Where links cannot be made, the case is left out and the
  // test goes on.
  std::filesystem::create_symlink(log, dir / "link.log", noLinks);
  // The link leads to the very file that opens in the first case, so its refusal is due to the
  // link alone.
  if (!noLinks) cases.push_back({dir / "link.log", ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    RecordingShell shell;
    test::LogCapture logs;
    shell.OpenLocalFile(c.path);
    EXPECT_EQ(shell.opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    EXPECT_EQ(logs.Contains("not a file of the launcher's"), c.opened.empty()) << logs.All();
  }
}

TEST(ShellPolicy, StartupRunsBesideTheLoopAndShutdownFollowsIt) {
  RecordingShell shell;
  Options options;
  Runtime* startupRuntime = nullptr;
  Runtime* shutdownRuntime = nullptr;
  std::thread::id startupThread;
  options.onStartup = [&](Context, Runtime& runtime) {
    startupRuntime = &runtime;
    startupThread = std::this_thread::get_id();
    // Noted before the promise is set, because setting it lets the loop end; the other way round
    // "closed" could come before "start-up".
    shell.Note("start-up");
    shell.startupRan.set_value();
  };
  options.onShutdown = [&](Runtime& runtime) {
    shutdownRuntime = &runtime;
    shell.Note("shutdown");
  };
  ASSERT_TRUE(shell.Run(options));
  const auto events = shell.Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events.front(), "open");
  // The hook ran while the loop was running, whichever noted first.
  EXPECT_EQ(std::set<std::string>(events.begin() + 1, events.begin() + 3),
            (std::set<std::string>{"loop", "start-up"}));
  // Only the two middle events may swap places. The end is fixed: the loop closes, then the
  // shutdown hook runs.
  EXPECT_EQ(std::vector(events.begin() + 3, events.end()),
            (std::vector<std::string>{"closed", "shutdown"}));
  EXPECT_NE(startupThread, std::this_thread::get_id());
  // Both hooks are handed the shell itself, the object hookRuntime points to, and not a copy or a
  // wrapper.
  EXPECT_EQ(startupRuntime, &shell);
  EXPECT_EQ(shutdownRuntime, &shell);
}

TEST(ShellPolicy, AWindowThatCannotOpenRunsNoHooks) {
  RecordingShell shell;
  shell.openResult = Fail("unable to open the display");
  Options options;
  options.onStartup = [&](Context, Runtime&) { shell.Note("start-up"); };
  options.onShutdown = [&](Runtime&) { shell.Note("shutdown"); };
  auto ran = shell.Run(options);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().Message(), "unable to open the display");
  // Nothing follows "open": the loop is not entered, and the shutdown hook is skipped as well as
  // the start-up hook.
  EXPECT_EQ(shell.Events(), std::vector<std::string>{"open"});
}

TEST(ShellPolicy, BackendsGetTheLauncherWindowUnlessTold) {
  RecordingShell shell;
  // Makes Run return right after open has recorded the window. With a successful open and no
  // start-up hook to signal, the loop would wait out its 30 seconds.
  shell.openResult = Fail("no display");
  (void)shell.Run(Options{});
  ASSERT_TRUE(shell.shown);
  // The page is laid out for 1280x720 and draws its own title bar.
  EXPECT_EQ(shell.shown->title, "OrvaneLauncher");
  EXPECT_EQ(std::tie(shell.shown->width, shell.shown->height), std::tuple(1280, 720));
  EXPECT_EQ(std::tie(shell.shown->minWidth, shell.shown->minHeight), std::tuple(1280, 720));
  EXPECT_TRUE(shell.shown->frameless);
}

}  // namespace
}  // namespace orvane::shell
