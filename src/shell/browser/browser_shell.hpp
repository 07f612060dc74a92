// orvane-browser's shell: serves the embedded page and the bridge on
// 127.0.0.1 for a real browser. Bridge calls need the per-run token and must
// come from the page's own top frame as the browser reports it (Origin,
// Sec-Fetch-Site, Sec-Fetch-Dest); bodies beyond 1 MiB are refused with 413
// before they are read.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/shell.hpp"

namespace orvane::shell {

class BrowserShell : public Shell {
 public:
  struct Config {
    int port = 0;  // 0: chosen by the system
    platform::EnvironmentInfo environment;
    std::string token;  // empty: a random one, made when the shell runs
  };

  explicit BrowserShell(Config config);
  ~BrowserShell() override;

  platform::EnvironmentInfo Environment() override { return config_.environment; }
  void Quit() override;
  void WindowMinimise() override;
  void WindowToggleMaximise() override;
  void WindowPresent() override;

  // "http://127.0.0.1:PORT/?token=TOKEN" once the server listens.
  std::string Address() const;
  // Blocks until the server listens (or failed to); used by tests that run the shell on a thread.
  bool WaitUntilListening() const;

  // Page calls being answered, each on a thread of its own.
  struct RunningCalls {
    std::mutex mu;
    std::condition_variable idle;
    int running = 0;
  };

 protected:
  void openInBrowser(const std::string& url) override;
  Result<> open(const Options& options) override;
  // Ends serving, and so the loop; also when asked before the loop has begun.
  void stopServing();
  void loop() override;
  // The shell's owner keeps it alive while its hooks run.
  std::shared_ptr<Runtime> hookRuntime() override { return {std::shared_ptr<Runtime>(), this}; }

 private:
  Config config_;
  httplib::Server server_;
  mutable std::mutex mu_;
  mutable std::condition_variable listening_;
  int port_ = 0;                     // > 0 listening, -1 failed
  std::atomic<bool> served_{false};  // the loop has ended
  std::string origin_;               // "http://127.0.0.1:PORT", the only origin the bridge answers
  std::shared_ptr<RunningCalls> calls_ = std::make_shared<RunningCalls>();
  // How long the end of a run waits for calls still being answered.
  static constexpr std::chrono::seconds kCallsDrainLimit{10};
  // A bridge call's arguments are a few short texts.
  static constexpr std::size_t kMaxCallBody = 1 << 20;
};

}  // namespace orvane::shell
