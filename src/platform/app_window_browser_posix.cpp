/*
 * Finds a browser by probing the file system, without starting anything. A given name goes to
 * findProgram alone, with no fallback; otherwise three fixed names are tried and the first
 * runnable one wins.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/app_window_browser.hpp"

namespace orvane::platform {

namespace {

// A folder can pass the X_OK test too, so the file must also be a regular one. stat follows links,
// so a link to a program counts.
bool runnable(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(file.c_str(), X_OK) == 0;
}

// As the shell finds a command: a name with a slash is a path.
std::optional<std::filesystem::path> findProgram(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    if (runnable(name)) return std::filesystem::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const auto end = folders.find(':');
    // In the last folder `end` is npos, and substr then takes the rest. Empty elements, as in
    // "/bin::/usr/bin", are skipped.
    const auto folder = folders.substr(0, end);
    if (!folder.empty()) {
      auto candidate = std::filesystem::path(folder) / name;
      if (runnable(candidate)) return candidate;
    }
    if (end == std::string_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> FindAppWindowBrowser(std::string_view named) {
  if (!named.empty()) return findProgram(named);
  for (const std::string_view name : {"chromium", "chromium-browser", "google-chrome"}) {
    if (auto found = findProgram(name)) return found;
  }
  return std::nullopt;
}

}  // namespace orvane::platform
