// The desktop shell: a frameless window that shows the embedded page and lets
// it call the application object's bound operations and the shell's runtime.
// What every shell must do lives here; backends (gtk/, browser/) implement the
// protected operations, which is only what differs between them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment_info.hpp"
#include "shell/assets.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::shell {

// What the application and the page may ask of a running shell.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual platform::EnvironmentInfo Environment() = 0;
  virtual void Quit() = 0;
  virtual void WindowMinimise() = 0;
  virtual void WindowToggleMaximise() = 0;
  // Brings the window to the front, as when the launcher is started again.
  virtual void WindowPresent() = 0;
  // Hands web addresses to the system browser; anything else is refused and
  // logged, whatever the page asks for.
  void BrowserOpenURL(const std::string& url);
  // Shows one of the launcher's own folders in the file manager.
  void OpenFolder(const std::filesystem::path& folder);
  // Hands one of the launcher's own files (a run log) to the program the
  // desktop opens it with; only an existing regular file at an absolute path.
  void OpenLocalFile(const std::filesystem::path& path);

 protected:
  // Called with a web address, or with the file:// address of one of the
  // launcher's own folders or files, never with the page's text.
  virtual void openInBrowser(const std::string& url) = 0;
};

// The file:// address of an absolute path, every byte but unreserved ones
// and "/" percent-encoded.
std::string FileAddress(const std::filesystem::path& path);

// An http:// or https:// address (scheme in any case), the only kind handed to
// the system browser: other schemes would reach local files or programs.
bool IsWebAddress(std::string_view uri);

// Scheme and host (with its port) of an address: for log lines, where an
// address's request parameters do not belong, and for the page's policy.
std::string OriginOf(std::string_view uri);

// An address as log lines show it: a sign-in address's one-time values masked,
// so that whoever reads the log cannot finish a sign-in in progress.
std::string LoggedAddress(std::string_view uri);

// One bound operation: JSON arguments in, JSON result (null for none) or error out.
using Operation = std::function<Result<nlohmann::json>(const nlohmann::json& arguments)>;
using Operations = std::map<std::string, Operation, std::less<>>;

struct Colour {
  std::uint8_t r, g, b, a;
};

// The launcher's window unless a caller says otherwise.
struct Window {
  std::string title = "OrvaneLauncher";
  int width = 1280, height = 720, minWidth = 1280, minHeight = 720;
  Colour background{23, 22, 20, 255};
  bool frameless = true;
};

struct Options {
  Window window;
  std::string storageName;  // names the web view's storage folders: the application's name
  std::span<const Asset> assets;
  // Runs on a detached thread of its own once the window exists and lives until
  // the process ends; gets the shell's runtime.
  std::function<void(Context, Runtime&)> onStartup;
  std::function<void()> onDomReady;
  // Runs after the window has closed, before Run returns.
  std::function<void(Runtime&)> onShutdown;
  Operations bound;
  // Where the page may show images from besides itself (PagePolicy).
  std::vector<std::string> imageSources;
};

class Shell : public Runtime {
 public:
  // Opens the window, starts the application beside the UI loop and blocks
  // until the window closes.
  Result<> Run(const Options& options);

 protected:
  // Shows the window (or starts serving the page) without blocking.
  virtual Result<> open(const Options& options) = 0;
  // Runs the UI loop until the window has closed.
  virtual void loop() = 0;
  // The runtime the hooks get; it lives at least as long as they run.
  virtual std::shared_ptr<Runtime> hookRuntime() = 0;
};

// Runs a hook on a detached thread so that a slow hook never holds up the
// window; a thread that cannot start is logged, not thrown.
void StartHookThread(std::string_view name, std::function<void()> hook);

// Handles one call from the page: "runtime.*" names reach the runtime (logging,
// window, browser, quit), every other name a bound operation. Shells call it on
// a thread per call.
Result<nlohmann::json> DispatchCall(Runtime& runtime, const Operations& bound,
                                    std::string_view method, const nlohmann::json& arguments);

}  // namespace orvane::shell
