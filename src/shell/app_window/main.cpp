// The launcher in an app window of a Chromium-family browser: orvane.exe on
// Windows and orvane-app-window on Linux, where the GTK window is the player's;
// orvane-demo.exe and orvane-app-window-demo talk to the local demo world.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/demo_settings.hpp"
#include "app/program.hpp"
#include "fabric_installer/embedded.hpp"
#include "platform/app_window_browser.hpp"
#include "platform/folders.hpp"
#include "platform/os_version.hpp"
#include "platform/traits.hpp"
#include "shell/app_window/app_window_shell.hpp"

constexpr std::string_view kProgram = ORVANE_APP_WINDOW_PROGRAM;

int main(int argc, char** argv) {
  namespace app_window = orvane::shell::app_window;
  orvane::app::AppOptions options;
  options.settings = orvane::app::Settings::Production();
  // Leaves out the program name: argc 3 gives two arguments. With argc 0 the range is empty
  // instead of starting past its end.
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  // A command line that has an answer ends the program here, before any browser is looked for or
  // folder made.
  if (auto answer =
          orvane::app::AnswerCommandLine(kProgram, options.settings.build.version, arguments)) {
    return orvane::app::Print(*answer);
  }
#ifdef ORVANE_DEMO_WORLD
  auto demo = orvane::app::DemoSettingsFromEnvironment(ORVANE_DEMO_RUNTIME_SHA256_FILE);
  if (!demo) {
    std::fprintf(stderr, "orvane-demo: %s\n", demo.error().Message().c_str());
    return 2;
  }
  // The demo settings replace the whole object, so the build details are carried over first.
  demo->build = options.settings.build;
  options.settings = std::move(*demo);
#endif
  // Set after the demo settings are in place, which would otherwise overwrite it.
  options.settings.game.meta.fabricInstallerJar = orvane::fabric_installer::EmbeddedInstallerJar();

  app_window::AppWindowShell::Config config;
  config.server.environment = {options.settings.build.type,
                               orvane::platform::PlatformTraits::Current().shellPlatform,
                               orvane::platform::MachineArchitecture()};
  const char* named = std::getenv(app_window::kBrowserVariable);
  // An unset variable and an empty one are treated alike, both passed on as an empty name.
  config.browser = orvane::platform::FindAppWindowBrowser(named != nullptr ? named : "");
  // Only a warning: the run goes on with no browser set, and the shell opens the page in the
  // system browser.
  if (named != nullptr && *named != '\0' && !config.browser)
    std::fprintf(stderr, "%s: %s=%s names no browser that can run\n", kProgram.data(),
                 app_window::kBrowserVariable, named);
  // The browser's profile is the launcher's own, in its cache folder.
  if (auto cache = orvane::platform::UserCacheDir()) {
    const auto folder = *cache / options.settings.build.appName;
    // The outer folder is made before the profile folder inside it.
    orvane::app::MakeAppDir(folder);
    config.profile = folder / "app-window";
    orvane::app::MakeAppDir(config.profile);
  } else {
    // Without a cache folder there is no place for a profile, so the browser found above is given
    // up and the system browser shows the page.
    config.browser.reset();
  }
  app_window::AppWindowShell shell(std::move(config));
  return orvane::app::RunProgram(shell, orvane::shell::EmbeddedAssets(), std::move(options), argc,
                                 argv);
}
