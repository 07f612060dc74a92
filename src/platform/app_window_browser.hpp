// Finding the Chromium-family browser that shows the launcher's page as an
// app window of its own (--app=).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::platform {

// `named` is the player's choice: a path, or a program name looked up on
// PATH; when it names nothing runnable there is no browser. With no choice:
// on Windows Microsoft Edge, then Google Chrome, each through the registry's
// App Paths (the user's, then the machine's) or its standard folders;
// elsewhere chromium, chromium-browser, then google-chrome on PATH.
std::optional<std::filesystem::path> FindAppWindowBrowser(std::string_view named);

}  // namespace orvane::platform
