// The launcher's window as an app window of a Chromium-family browser
// (Microsoft Edge on Windows, chromium on Linux): the page and the bridge are
// served on 127.0.0.1 with the per-run token as BrowserShell serves them, and
// the browser shows that address with --app= in a profile of the launcher's
// own. The window's duties (minimise, maximise, bring to the front, close)
// go to the browser over the DevTools protocol on its own channel, which no
// other program can reach, unlike a debugging port. When the browser ends, the
// launcher ends as when its window closes; without a browser the page opens in
// the system browser, as BrowserShell's does.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.hpp"
#include "shell/app_window/devtools_channel.hpp"
#include "shell/browser/browser_shell.hpp"

namespace orvane::shell::app_window {

// Names the browser to use (a path or a program on PATH) instead of the
// platform's own choice.
inline constexpr const char* kBrowserVariable = "ORVANE_APP_BROWSER";

// The browser's command line for the page at `address`: its own window without
// the browser's controls, the launcher's profile, the launcher's size, and
// nothing the browser would show a new profile (first-run pages, the
// default-browser question, sync and translation offers).
std::vector<std::string> BrowserArguments(const std::string& address,
                                          const std::filesystem::path& profile,
                                          const Window& window);

class AppWindowShell : public BrowserShell {
 public:
  struct Config {
    BrowserShell::Config server;
    std::optional<std::filesystem::path> browser;  // none: the system browser shows the page
    std::filesystem::path profile;                 // the browser's profile folder
  };

  explicit AppWindowShell(Config config);
  ~AppWindowShell() override;

  void WindowMinimise() override;
  void WindowToggleMaximise() override;
  void WindowPresent() override;

  // The page's address in the app window: the page hides its own title bar.
  std::string WindowAddress() const { return Address() + "&window=app"; }

 protected:
  Result<> open(const Options& options) override;
  void loop() override;

 private:
  // Sets the state ("normal", "minimized", "maximized") of the page's window.
  void setWindowState(const std::string& state, bool toggleMaximised);
  // The launcher's page among the browser's targets.
  Result<std::string> pageTarget();
  // Sends the started window to the page's own address, with the token.
  Result<> showPage();
  void closeWindow();

  Config config_;
  std::unique_ptr<platform::PipedProcess> browser_;
  std::unique_ptr<DevToolsChannel> devtools_;
  std::thread watcher_;
  std::future<void> browserEnded_;
  // How long a closed window's browser may take to end before it is ended.
  static constexpr std::chrono::seconds kBrowserEndLimit{10};
};

}  // namespace orvane::shell::app_window
