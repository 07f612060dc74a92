#include <cstdlib>
#include <system_error>

#include "platform/file_system.hpp"
#include "platform/folders.hpp"

namespace orvane::platform {

namespace {
Result<std::filesystem::path> xdgPath(const char* variable, const char* homeRelative) {
  if (const char* dir = std::getenv(variable); dir != nullptr && *dir != '\0') {
    std::filesystem::path p(dir);
    if (!p.is_absolute()) return Fail("path in ${} is relative", variable);
    return p;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Fail("neither ${} nor $HOME are defined", variable);
  return std::filesystem::path(home) / homeRelative;
}

// A new account may not have its base folders yet; the XDG rules say to make
// them (0700) rather than fail, so the launcher's own folder can go inside.
Result<std::filesystem::path> xdgDir(const char* variable, const char* homeRelative) {
  auto dir = xdgPath(variable, homeRelative);
  if (!dir) return dir;
  if (auto made = MakeDirs(*dir, 0700); !made) return Fail(made.error());
  return dir;
}
}  // namespace

Result<std::filesystem::path> UserCacheDir() {
  return xdgDir("XDG_CACHE_HOME", ".cache");
}
Result<std::filesystem::path> UserConfigDir() {
  return xdgDir("XDG_CONFIG_HOME", ".config");
}

// Asked once: after a self-update has moved the running image aside, the link
// names the moved file, while a restart must start the executable's own path.
Result<std::filesystem::path> ExecutablePath() {
  static const Result<std::filesystem::path> path = []() -> Result<std::filesystem::path> {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Fail("unable to find the executable: {}", ec.message());
    return p;
  }();
  return path;
}

}  // namespace orvane::platform
