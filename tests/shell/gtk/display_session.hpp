// What a real window needs in a test: an X server (Xvfb), a private D-Bus
// session, and user folders (XDG_*) in a temporary folder, all set up once for
// the test process and gone with it. A stand-in default browser records the
// addresses the desktop is asked to open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/child_process.hpp"

namespace orvane::test {

struct Screenshot {
  int width = 0, height = 0, colours = 0;
};

class DisplaySession {
 public:
  // The session, started on first use; nothing when it cannot be had (then
  // Unavailable() says why and the caller skips).
  static DisplaySession* Get();
  static const std::string& Unavailable();

  const std::string& Display() const { return display_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // Takes pictures of the whole screen into `file` until one has more than
  // two colours (a page has painted) or a minute has passed; the last one.
  Screenshot WaitForPaintedScreen(const std::filesystem::path& file) const;

  // Every address the stand-in browser was started with, oldest first.
  std::vector<std::string> OpenedAddresses() const;

 private:
  std::string display_;
  std::filesystem::path folder_;
  std::optional<ChildProcess> server_, bus_;  // Xvfb and the session's dbus-daemon
};

}  // namespace orvane::test
