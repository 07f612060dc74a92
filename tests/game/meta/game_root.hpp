// Gives one test a launcher folder of its own in the user's cache.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::meta::test {

// The launcher's folder in the user cache, as the tests' settings name it.
inline constexpr const char* kAppFolder = "OrvaneLauncher";

// Linux's user cache becomes a fresh temporary folder. Windows' is the known
// local application-data folder, which no variable moves, so there each test
// names a launcher folder of its own and removes it at the end.
class ScopedCacheDir {
 public:
  ScopedCacheDir() {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
    platform::SetEnvironmentValue("XDG_CACHE_HOME", dir_.Path().string());
    root_ = platform::UserCacheDir().value();
    app_ = root_ == dir_.Path() ? kAppFolder : "OrvaneLauncher-" + dir_.Path().filename().string();
  }
  ~ScopedCacheDir() {
    std::error_code ignored;
    std::filesystem::remove_all(App(), ignored);
    if (old_)
      platform::SetEnvironmentValue("XDG_CACHE_HOME", *old_);
    else
      platform::ClearEnvironmentValue("XDG_CACHE_HOME");
  }
  ScopedCacheDir(const ScopedCacheDir&) = delete;
  ScopedCacheDir& operator=(const ScopedCacheDir&) = delete;

  // The temporary folder: Linux's user cache, outside the launcher's folder
  // on Windows.
  const std::filesystem::path& Path() const { return dir_.Path(); }
  // The launcher's folder name, for the settings.
  const std::string& AppFolder() const { return app_; }
  // The launcher's folder in the user cache.
  std::filesystem::path App() const { return root_ / app_; }
  std::string GameRoot() const { return root_.string() + "/" + app_ + "/minecraft"; }

 private:
  orvane::test::TempDir dir_;
  std::string app_;
  std::filesystem::path root_;
  std::optional<std::string> old_;
};

}  // namespace orvane::meta::test
