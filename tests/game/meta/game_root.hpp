// Points the user's cache folder at a fresh temporary folder for one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace orvane::meta::test {

// The launcher's folder in the user cache, as the tests' settings name it.
inline constexpr const char* kAppFolder = "OrvaneLauncher";

class ScopedCacheDir {
 public:
  ScopedCacheDir() {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
    ::setenv("XDG_CACHE_HOME", dir_.Path().c_str(), 1);
  }
  ~ScopedCacheDir() {
    if (old_)
      ::setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }
  const std::filesystem::path& Path() const { return dir_.Path(); }
  std::string GameRoot() const { return dir_.Path().string() + "/" + kAppFolder + "/minecraft"; }

 private:
  orvane::test::TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace orvane::meta::test
