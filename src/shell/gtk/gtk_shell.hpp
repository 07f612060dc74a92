// The desktop shell on GTK 3 and WebKitGTK 4.1: a window whose web view shows
// the embedded page from the "orvane://app/" scheme and carries the page's
// calls through a script message handler with reply.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/environment_info.hpp"
#include "shell/shell.hpp"

namespace orvane::shell::gtk {

namespace detail {
class ShellCore;
}

// The address the web view starts on and returns to when the page is reloaded.
inline constexpr std::string_view kStartAddress = "orvane://app/";

// What this build tells the page: the build's type, the platform's shell
// text, and the processor ("amd64", "arm64").
platform::EnvironmentInfo CurrentEnvironment(std::string buildType);

class GtkShell : public Shell {
 public:
  explicit GtkShell(platform::EnvironmentInfo environment);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Runtime: callable from any thread; window work happens on the GTK main
  // thread. Calls made while no window is open do nothing.
  platform::EnvironmentInfo Environment() override;
  void Quit() override;
  void WindowMinimise() override;
  void WindowToggleMaximise() override;
  void WindowPresent() override;

  // Runs `body` as the body of an async function in the page that is shown and
  // returns the JSON text of what it resolves to, or its exception's text.
  // For diagnostics and tests; must not be called on the GTK main thread.
  Result<std::string> EvaluateScript(std::string body,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

 protected:
  void openInBrowser(const std::string& url) override;
  Result<> open(const Options& options) override;
  void loop() override;
  // The shared state, which page calls and hooks keep alive past a run.
  std::shared_ptr<Runtime> hookRuntime() override;

 private:
  // Shared with the threads of page calls and hooks, which may outlive a run.
  std::shared_ptr<detail::ShellCore> core_;
};

}  // namespace orvane::shell::gtk
