#include "shell/gtk/display_session.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "shell/gtk/child_process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::test {

namespace {

// Set before each null return in Get(), so it is worth reading only after Get() has returned null.
std::string unavailable;

// The stand-in browser: a .desktop entry registered as the default handler of
// http and https that appends each address to a file.
void installStandInBrowser(const std::filesystem::path& folder) {
  // The entry is found because Get() makes the folder's data and config directories the XDG ones.
  // The desktop replaces %u with one address, which the script sees as $1 and appends, so repeated
  // openings are kept in order.
  const auto script = folder / "stand-in-browser";
  WriteFile(script, "#!/bin/sh\necho \"$1\" >> '" + (folder / "opened.txt").string() + "'\n");
  ::chmod(script.c_str(), 0755);
  std::filesystem::create_directories(folder / "data/applications");
  WriteFile(folder / "data/applications/orvane-stand-in-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Stand-in browser\nNoDisplay=true\n"
            "Exec=" +
                script.string() +
                " %u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  std::filesystem::create_directories(folder / "config");
  WriteFile(folder / "config/mimeapps.list",
            "[Default Applications]\n"
            "x-scheme-handler/http=orvane-stand-in-browser.desktop\n"
            "x-scheme-handler/https=orvane-stand-in-browser.desktop\n");
}

}  // namespace

const std::string& DisplaySession::Unavailable() {
  return unavailable;
}

DisplaySession* DisplaySession::Get() {
  // Never destroyed: GTK keeps its display connection to the end of the
  // process, so Xvfb and the bus must not be stopped before; they get SIGTERM
  // when the process ends.
  static DisplaySession* session = []() -> DisplaySession* {
    auto xvfb = FindProgram("Xvfb");
    auto bus = FindProgram("dbus-daemon");
    if (!xvfb || !bus) {
      unavailable = "Xvfb and dbus-daemon are needed for window tests";
      return nullptr;
    }
    ::signal(SIGPIPE, SIG_IGN);
    static TempDir temp;  // removed at exit
    auto* s = new DisplaySession;
    s->folder_ = temp.Path();

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      unavailable = "no pipe for the X server's display number";
      return nullptr;
    }
    // -displayfd lets the server pick a free display number and write it to the pipe, so test
    // processes running side by side do not collide. It writes once it is ready, which makes the
    // read below the wait for its start. This process closes its own write end first, so a server
    // that dies early gives end of file instead of the full 30 seconds.
    auto server = ChildProcess::Start({*xvfb, "-displayfd", std::to_string(pipeFds[1]), "-screen",
                                       "0", "1280x720x24", "-nolisten", "tcp"},
                                      pipeFds[1], true);
    ::close(pipeFds[1]);
    auto number = ReadLineFrom(pipeFds[0], std::chrono::seconds(30));
    ::close(pipeFds[0]);
    if (!server || !number || number->empty()) {
      unavailable = "Xvfb did not start";
      return nullptr;
    }
    // Kept by the session, which lives as long as the test process.
    s->server_.emplace(std::move(*server));
    s->display_ = ":" + *number;

    int busFds[2];
    if (::pipe(busFds) != 0) {
      unavailable = "no pipe for the bus address";
      return nullptr;
    }
    // The same handshake as for the X server. --nofork keeps the bus in the process started here,
    // so the session holds the process that really runs.
    auto daemon = ChildProcess::Start(
        {*bus, "--session", "--nofork", "--print-address=" + std::to_string(busFds[1])}, busFds[1],
        true);
    ::close(busFds[1]);
    auto address = ReadLineFrom(busFds[0], std::chrono::seconds(30));
    ::close(busFds[0]);
    if (!daemon || !address || address->empty()) {
      unavailable = "dbus-daemon did not start";
      return nullptr;
    }
    s->bus_.emplace(std::move(*daemon));

    const auto& f = s->folder_;
    installStandInBrowser(f);
    std::filesystem::create_directories(f / "run");
    // The XDG runtime directory must be accessible to its owner alone.
    std::filesystem::permissions(f / "run", std::filesystem::perms::owner_all);
    ::setenv("DISPLAY", s->display_.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (f / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (f / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (f / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (f / "run").c_str(), 1);
    return s;
  }();
  return session;
}

Screenshot DisplaySession::WaitForPaintedScreen(const std::filesystem::path& file) const {
  Screenshot shot;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Takes a new picture over the old file until more than two colours are seen. If a command
  // fails, its error text does not parse as numbers and the round counts as unpainted. After a
  // minute the last result is returned anyway, so the caller has to check the colours.
  do {
    CommandOutput("import -window root '" + file.string() + "' 2>&1");
    std::istringstream(CommandOutput("identify -format '%w %h %k' '" + file.string() + "' 2>&1")) >>
        shot.width >> shot.height >> shot.colours;
    if (shot.colours > 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return shot;
}

// Returns the addresses opened since the session began, one per line of the file, oldest first;
// nothing here clears them between tests.
std::vector<std::string> DisplaySession::OpenedAddresses() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(folder_ / "opened.txt"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace orvane::test
