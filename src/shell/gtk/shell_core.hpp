// The state behind GtkShell, shared by the window's signal handlers (main
// thread) and the threads of page calls and hooks. Widget fields are touched
// on the GTK main thread only; threads reach them through PostToMainThread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "platform/environment_info.hpp"
#include "shell/shell.hpp"

namespace orvane::shell::gtk::detail {

class ShellCore final : public Runtime, public std::enable_shared_from_this<ShellCore> {
 public:
  explicit ShellCore(platform::EnvironmentInfo environment);

  platform::EnvironmentInfo Environment() override;
  void Quit() override;
  void WindowMinimise() override;
  void WindowToggleMaximise() override;
  void WindowPresent() override;
  // Public: GtkShell hands it the addresses its policy let through.
  void openInBrowser(const std::string& url) override;

  // Shows the window; Loop then runs GTK's main loop until it has closed.
  Result<> Open(const Options& options);
  void Loop();
  Result<std::string> EvaluateScript(std::string body, std::chrono::milliseconds timeout);

  // Main thread only.
  bool LauncherPageShown() const;
  const std::string& ShownAddress() const { return committed_; }
  std::shared_ptr<const Options> RunOptions() const { return options_; }
  unsigned Generation() const { return generation_; }
  bool WindowOpen(unsigned generation) const { return window_ && generation == generation_; }
  WebKitWebView* View() const { return view_; }
  void RecordPress(const GdkEventButton& event);
  void RecordRelease() { press_.reset(); }
  void StartWindowDrag();

 private:
  // The last primary-button press on the web view while it is held.
  struct EventDeleter {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };
  using Press = std::unique_ptr<GdkEvent, EventDeleter>;

  using ScriptResult = std::promise<Result<std::string>>;

  void createWindow(const Options& options);
  void onDestroyed();
  void finishScript(unsigned long id, Result<std::string> result);
  void onLoadChanged(WebKitLoadEvent event);
  bool onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void onWebProcessTerminated(WebKitWebProcessTerminationReason reason);

  const platform::EnvironmentInfo environment_;

  // Main thread only.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::shared_ptr<const Options> options_;
  unsigned generation_ = 0;
  std::string committed_;  // the address of the document the web view shows
  bool loadedSinceCrash_ = false;
  Press press_;
  // Page scripts awaited by other threads; failed when the window goes.
  std::map<unsigned long, std::shared_ptr<ScriptResult>> scripts_;
  unsigned long nextScript_ = 0;
};

}  // namespace orvane::shell::gtk::detail
