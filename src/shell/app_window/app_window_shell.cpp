/*
 * Runs a browser as the launcher's window and steers it over a debugging pipe. open starts the
 * process, its DevToolsChannel and a watcher thread; the watcher sends the window to the served
 * page, waits for the process to end and then stops the serving. When BrowserShell's loop returns,
 * closeWindow asks the browser to go, ends it if it lingers, and joins the watcher. browser_ and
 * devtools_ stay null if no browser was started, so loop and the window commands test for that.
 * browserEnded_ carries the news of the process's end from the watcher to closeWindow.
 */
#include "shell/app_window/app_window_shell.hpp"

#include <fmt/format.h>

#include <system_error>

#include "util/log.hpp"

namespace orvane::shell::app_window {

namespace {
// How long a starting browser may take to show its window.
constexpr std::chrono::seconds kStartLimit{60};
}  // namespace

std::vector<std::string> BrowserArguments(const std::string& address,
                                          const std::filesystem::path& profile,
                                          const Window& window) {
  // A profile of its own matters for more than settings: Chromium started on a profile already in
  // use hands the page to the running browser and exits, and the watcher would take that exit for
  // the window's end.
  return {
      "--app=" + address,
      "--user-data-dir=" + profile.string(),
      fmt::format("--window-size={},{}", window.width, window.height),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-features=Translate",
      // The profile keeps nothing secret (the launcher keeps the session), so
      // it needs no keyring, whose unlock prompt would come before the window.
      "--password-store=basic",
      "--remote-debugging-pipe",
  };
}

// The base is initialised first, so config.server is read before config is moved from.
AppWindowShell::AppWindowShell(Config config)
    : BrowserShell(config.server), config_(std::move(config)) {}

AppWindowShell::~AppWindowShell() {
  // A joinable watcher implies that browser_ is set, as open assigns it before starting the
  // thread. The join must come before the members go, because the thread uses them and destroying
  // a joinable std::thread terminates the program. devtools_ is then destroyed before browser_,
  // which its reader refers to.
  if (watcher_.joinable()) {
    // Run was not reached or ended early: the window goes with the shell.
    browser_->Terminate();
    watcher_.join();
  }
}

Result<> AppWindowShell::open(const Options& options) {
  if (auto served = BrowserShell::open(options); !served) return served;
  if (!config_.browser) {
    log::Warning("no Chromium-family browser found: the page opens in the system browser");
    openInBrowser(Address());
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(config_.profile, ec);
  // The token stays off the browser's command line, which other programs
  // can read: the window starts on the page without it and is then sent to
  // the page's own address over the browser's channel.
  const std::string origin = OriginOf(Address());
  platform::ProcessOptions process;
  process.program = *config_.browser;
  // The start page has the same origin as the final one, which is how pageTarget finds the window
  // before the navigation as well as after it.
  process.arguments = BrowserArguments(origin + "/?window=app", config_.profile, options.window);
  process.environment = platform::CurrentEnvironment();
  process.outputCopy = config_.profile / "browser.log";
  auto started = platform::StartPipedProcess(process);
  if (!started) {
    log::Warning(
        "unable to start the app window's browser {}: {}; the page opens in the system "
        "browser",
        config_.browser->string(), started.error().Message());
    openInBrowser(Address());
    return {};
  }
  log::Info("the app window's browser {} shows {}", config_.browser->string(), origin);
  browser_ = std::move(*started);
  // The channel keeps a reference to the process, so browser_ must be in place first, and both
  // before the watcher starts.
  devtools_ = std::make_unique<DevToolsChannel>(*browser_);
  std::promise<void> ended;
  browserEnded_ = ended.get_future();
  // Waiting for the window can take a minute, so it happens on this thread and open returns at
  // once. The lambda is mutable because set_value changes the promise it owns.
  watcher_ = std::thread([this, ended = std::move(ended)]() mutable {
    bool shown = true;
    if (auto shownPage = showPage(); !shownPage) {
      log::Error("the app window did not show the page: {}; it opens in the system browser",
                 shownPage.error().Message());
      // Keeps the end of this browser from stopping the server, which the system browser now
      // needs.
      shown = false;
      browser_->Terminate();
      openInBrowser(Address());
    }
    auto status = browser_->Wait();
    log::Info("the app window's browser ended: {}",
              status ? fmt::format("status {}", *status) : status.error().Message());
    // Set before stopServing, so that closeWindow, once the loop returns, finds the browser ended
    // and goes straight to the join.
    ended.set_value();
    // Its window closed: the launcher ends as it does when its own window closes.
    if (shown) stopServing();
  });
  return {};
}

Result<> AppWindowShell::showPage() {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  auto target = pageTarget();
  // A browser still starting has no matching page yet, so failures are retried every 100 ms until
  // the channel closes or the limit passes. The limit is checked between calls: one begun just
  // before it can still run for its own 10 s timeout.
  while (!target && !devtools_->Closed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    target = pageTarget();
  }
  if (!target) return Fail(target.error());
  // Page.navigate is a command to a page, not to the browser, and so needs a session. With
  // flatten, the session's messages travel on the same channel, marked by sessionId.
  auto attached =
      devtools_->Call("Target.attachToTarget", {{"targetId", *target}, {"flatten", true}});
  if (!attached) return Fail(attached.error());
  const std::string session = attached->value("sessionId", "");
  auto navigated = devtools_->Call("Page.navigate", {{"url", WindowAddress()}}, session);
  // Detached before the navigation's result is looked at, so the session is dropped on failure
  // too.
  devtools_->Call("Target.detachFromTarget", {{"sessionId", session}});
  if (!navigated) return Fail(navigated.error());
  // A browser may outlive its last window (Edge's background mode): the
  // window's end is the page's end, and the browser is then asked to go.
  devtools_->OnEvent([this, page = *target](const nlohmann::json& event) {
    if (event.value("method", "") != "Target.targetDestroyed") return;
    const auto params = event.value("params", nlohmann::json::object());
    if (!params.is_object() || params.value("targetId", "") != page) return;
    log::Info("the app window closed");
    // Post, not Call: this runs on the reading thread, the one that would have to deliver the
    // reply, so a Call would block until its timeout.
    if (auto closed = devtools_->Post("Browser.close"); !closed)
      log::Warning("unable to close the app window's browser: {}", closed.error().Message());
  });
  // Asked for only after the handler is set, so that no event arrives without one. A refusal is
  // only logged, since the page already shows; the launcher then ends when the process does.
  if (auto watched = devtools_->Call("Target.setDiscoverTargets", {{"discover", true}}); !watched)
    log::Warning("unable to watch the app window: {}", watched.error().Message());
  return {};
}

void AppWindowShell::loop() {
  BrowserShell::loop();
  if (browser_) closeWindow();
}

void AppWindowShell::closeWindow() {
  // A wait of zero only asks whether the process has already ended. If not, a failed close request
  // still gets the full wait before Terminate.
  if (browserEnded_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    if (auto closed = devtools_->Call("Browser.close"); !closed)
      log::Warning("unable to close the app window: {}", closed.error().Message());
    if (browserEnded_.wait_for(kBrowserEndLimit) != std::future_status::ready) {
      log::Warning("the app window's browser did not end within {} s: ending it",
                   kBrowserEndLimit.count());
      browser_->Terminate();
    }
  }
  // Leaves the watcher unjoinable, so the destructor has nothing left to do.
  watcher_.join();
}

Result<std::string> AppWindowShell::pageTarget() {
  auto targets = devtools_->Call("Target.getTargets");
  if (!targets) return Fail(targets.error());
  const std::string origin = OriginOf(Address());
  for (const auto& target : targets->value("targetInfos", nlohmann::json::array())) {
    if (!target.is_object()) continue;
    // The first page of the launcher's origin wins. Path and query are not compared, so the start
    // page matches as well as the one with the token.
    if (target.value("type", "") == "page" && OriginOf(target.value("url", "")) == origin)
      return target.value("targetId", "");
  }
  return Fail("the browser shows no page of the launcher's");
}

void AppWindowShell::setWindowState(const std::string& state, bool toggleMaximised) {
  if (!devtools_) return;
  auto target = pageTarget();
  if (!target) {
    log::Warning("unable to find the app window: {}", target.error().Message());
    return;
  }
  auto window = devtools_->Call("Browser.getWindowForTarget", {{"targetId", *target}});
  if (!window) {
    log::Warning("unable to find the app window: {}", window.error().Message());
    return;
  }
  std::string wanted = state;
  const auto bounds = window->value("bounds", nlohmann::json::object());
  const std::string current =
      bounds.is_object() ? bounds.value("windowState", "normal") : std::string("normal");
  // `state` is ignored here: "maximized" becomes "normal", and any other state, "minimized"
  // included, becomes "maximized".
  if (toggleMaximised) wanted = current == "maximized" ? "normal" : "maximized";
  if (current != wanted) {
    auto set = devtools_->Call(
        "Browser.setWindowBounds",
        {{"windowId", window->value("windowId", 0)}, {"bounds", {{"windowState", wanted}}}});
    if (!set) log::Warning("unable to change the app window: {}", set.error().Message());
  }
  // Activating the window would undo the minimising.
  if (wanted == "minimized") return;
  if (auto activated = devtools_->Call("Target.activateTarget", {{"targetId", *target}});
      !activated) {
    log::Warning("unable to bring the app window forward: {}", activated.error().Message());
  }
}

void AppWindowShell::WindowMinimise() {
  log::Info("[RUNTIME] WindowMinimise");
  setWindowState("minimized", false);
}

void AppWindowShell::WindowToggleMaximise() {
  log::Info("[RUNTIME] WindowToggleMaximise");
  setWindowState("", true);
}

void AppWindowShell::WindowPresent() {
  log::Info("[RUNTIME] WindowPresent");
  setWindowState("normal", false);
}

}  // namespace orvane::shell::app_window
