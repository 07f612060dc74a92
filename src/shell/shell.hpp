// The desktop shell: a frameless window that shows the embedded page and lets
// it call the application object's bound operations and the shell's runtime.
// Backends (gtk/, browser/) implement the protected *Impl operations only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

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
  virtual void ReloadPage() = 0;
  virtual void WindowMinimise() = 0;
  virtual void WindowToggleMaximise() = 0;
  virtual void BrowserOpenURL(const std::string& url) = 0;
};

// One bound operation: JSON arguments in, JSON result (null for none) or error out.
using Operation = std::function<Result<nlohmann::json>(const nlohmann::json& arguments)>;
using Operations = std::map<std::string, Operation, std::less<>>;

struct Colour {
  std::uint8_t r, g, b, a;
};

struct Options {
  std::string title;
  std::string storageName;  // names the web view's storage folders: the application's name
  int width = 0, height = 0, minWidth = 0, minHeight = 0;
  Colour background{0, 0, 0, 255};
  bool frameless = false;
  std::span<const Asset> assets;
  // Runs on a detached thread of its own once the window exists and lives until
  // the process ends; gets the shell's runtime.
  std::function<void(Context, Runtime&)> onStartup;
  std::function<void()> onDomReady;
  // Runs after the window has closed, before Run returns.
  std::function<void(Runtime&)> onShutdown;
  Operations bound;
};

class Shell : public Runtime {
 public:
  // Opens the window and blocks until it closes.
  Result<> Run(const Options& options) { return runImpl(options); }

 protected:
  virtual Result<> runImpl(const Options& options) = 0;
};

// Handles one call from the page: "runtime.*" names reach the runtime (logging,
// window, browser, quit), every other name a bound operation. Shells call it on
// a thread per call.
Result<nlohmann::json> DispatchCall(Runtime& runtime, const Operations& bound,
                                    std::string_view method, const nlohmann::json& arguments);

}  // namespace orvane::shell
