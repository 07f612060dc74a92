// What tests of the application object start it with: the shell's runtime
// (a fixed environment, counted quits, no window) and user
// folders of the test's own.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <utility>

#include "shell/shell.hpp"

namespace orvane::test {

class FakeRuntime : public shell::Runtime {
 public:
  platform::EnvironmentInfo Environment() override { return {"dev", "linux", "amd64"}; }
  void Quit() override { quits++; }
  void WindowMinimise() override {}
  void WindowPresent() override {}
  void WindowToggleMaximise() override {}
  std::atomic<int> quits{0};

 protected:
  void openInBrowser(const std::string&) override {}
};

// Points the user cache and config folders into `home`, as the App finds them.
inline void UseUserFolders(const std::filesystem::path& home) {
  const std::pair<const char*, const char*> folders[] = {{"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_CONFIG_HOME", "config"}};
  for (const auto& [variable, folder] : folders) {
    std::filesystem::create_directories(home / folder);
    ::setenv(variable, (home / folder).c_str(), 1);
  }
}

}  // namespace orvane::test
