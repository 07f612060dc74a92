// What tests of the application object start it with: the shell's runtime
// (a fixed environment, counted quits, no window) and user
// folders of the test's own.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/folders.hpp"
#include "platform/process.hpp"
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

// The launcher's folders in the user cache and config folders, for one test.
// On Linux those become `home`/cache and `home`/config (through the XDG
// variables, put back at the end). Windows' are the known application-data
// folders, which no variable moves, so there the test's launcher gets a
// folder name of its own, and its folders are removed at the end.
class UserFolders {
 public:
  explicit UserFolders(const std::filesystem::path& home) {
    for (auto& [variable, folder, old] : variables_) {
      std::filesystem::create_directories(home / folder);
      if (const char* value = std::getenv(variable)) old = value;
      platform::SetEnvironmentValue(variable, (home / folder).string());
    }
    cache_ = platform::UserCacheDir().value();
    config_ = platform::UserConfigDir().value();
    ownName_ = cache_ != home / "cache";
    if (ownName_) appName_ += "-" + home.filename().string();
  }
  ~UserFolders() {
    if (ownName_) {
      std::error_code ignored;
      std::filesystem::remove_all(Cache(), ignored);
      std::filesystem::remove_all(Config(), ignored);
    }
    for (const auto& [variable, folder, old] : variables_) {
      if (old)
        platform::SetEnvironmentValue(variable, *old);
      else
        platform::ClearEnvironmentValue(variable);
    }
  }
  UserFolders(const UserFolders&) = delete;
  UserFolders& operator=(const UserFolders&) = delete;

  // The name of the launcher's folders, for the settings' build.appName.
  const std::string& AppName() const { return appName_; }
  std::filesystem::path Cache() const { return cache_ / appName_; }
  std::filesystem::path Config() const { return config_ / appName_; }

 private:
  struct Variable {
    const char* name;
    const char* folder;
    std::optional<std::string> old;
  };
  Variable variables_[2] = {{"XDG_CACHE_HOME", "cache", {}}, {"XDG_CONFIG_HOME", "config", {}}};
  std::string appName_ = "OrvaneLauncher";
  bool ownName_ = false;
  std::filesystem::path cache_;
  std::filesystem::path config_;
};

}  // namespace orvane::test
