// The shell's runtime for tests of the application object: a fixed
// environment, counted quits and page reloads, no window.
#pragma once

#include <atomic>

#include "shell/shell.hpp"

namespace orvane::test {

class FakeRuntime : public shell::Runtime {
 public:
  platform::EnvironmentInfo Environment() override { return {"dev", "linux", "amd64"}; }
  void Quit() override { quits++; }
  void ReloadPage() override { reloads++; }
  void WindowMinimise() override {}
  void WindowToggleMaximise() override {}
  std::atomic<int> quits{0};
  std::atomic<int> reloads{0};

 protected:
  void openInBrowser(const std::string&) override {}
};

}  // namespace orvane::test
