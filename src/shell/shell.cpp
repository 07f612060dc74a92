#include "shell/shell.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "util/ascii.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"

namespace orvane::shell {

bool IsWebAddress(std::string_view uri) {
  return StartsWithNoCase(uri, "http://") || StartsWithNoCase(uri, "https://");
}

std::string OriginOf(std::string_view uri) {
  const auto schemeEnd = uri.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(uri.substr(0, uri.find(':')));
  return std::string(uri.substr(0, uri.find_first_of("/?#", schemeEnd + 3)));
}

std::string LoggedAddress(std::string_view uri) {
  return MaskQueryValues(uri, {"state", "code_challenge"});
}

void Runtime::BrowserOpenURL(const std::string& url) {
  if (!IsWebAddress(url)) {
    log::Error("not opening {:?} in the browser: only http and https addresses are opened", url);
    return;
  }
  openInBrowser(url);
}

void Runtime::OpenFolder(const std::filesystem::path& folder) {
  openInBrowser(FileAddress(folder));
}

std::string FileAddress(const std::filesystem::path& path) {
  // Windows' "C:\x" is "file:///C:/x", its drive's colon as it stands.
  const std::string text = path.generic_string();
  const std::string root = path.root_name().generic_string();
  const bool drive = root.size() == 2 && root[1] == ':';
  std::string out = drive ? "file:///" : "file://";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || (drive && i == 1)) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

void Runtime::OpenLocalFile(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a symbolic link is refused, as is a path whose
  // status cannot be read.
  if (!path.is_absolute() ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
    log::Error("not opening {}: it is not a file of the launcher's", path.string());
    return;
  }
  openInBrowser(FileAddress(path));
}

void StartHookThread(std::string_view name, std::function<void()> hook) {
  try {
    std::thread(std::move(hook)).detach();
  } catch (const std::system_error& e) {
    log::Error("unable to start the {} hook: {}", name, e.what());
  }
}

Result<> Shell::Run(const Options& options) {
  if (auto opened = open(options); !opened) return opened;
  auto runtime = hookRuntime();
  if (options.onStartup) {
    // The detached thread can outlive Run, so it holds the runtime and a copy of the hook, not a
    // reference to options.
    StartHookThread("start-up", [runtime, onStartup = options.onStartup] {
      onStartup(Context::Background(), *runtime);
    });
  }
  loop();
  if (options.onShutdown) options.onShutdown(*runtime);
  return {};
}

}  // namespace orvane::shell
