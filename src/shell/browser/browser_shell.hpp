// orvane-browser's shell: serves the embedded page and the bridge on
// 127.0.0.1 for a real browser. Bridge calls need the per-run token.
#pragma once

#include <httplib.h>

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
    std::string token;  // empty: a random one
  };

  explicit BrowserShell(Config config);

  platform::EnvironmentInfo Environment() override { return config_.environment; }
  void Quit() override;
  void ReloadPage() override;
  void WindowMinimise() override;
  void WindowToggleMaximise() override;
  void BrowserOpenURL(const std::string& url) override;

  // "http://127.0.0.1:PORT/?token=TOKEN" once the server listens.
  std::string Address() const;
  // Blocks until the server listens (or failed to); used by tests that run the shell on a thread.
  bool WaitUntilListening() const;

 protected:
  Result<> runImpl(const Options& options) override;

 private:
  Config config_;
  httplib::Server server_;
  mutable std::mutex mu_;
  mutable std::condition_variable listening_;
  int port_ = 0;  // > 0 listening, -1 failed
};

}  // namespace orvane::shell
