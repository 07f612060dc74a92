// orvane-browser: the launcher with its page served to a real browser on
// 127.0.0.1, for development and end-to-end tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/demo_settings.hpp"
#include "app/program.hpp"
#include "fabric_installer/embedded.hpp"
#include "platform/os_version.hpp"
#include "platform/traits.hpp"
#include "shell/browser/browser_shell.hpp"
#include "shell/browser/build_info.hpp"

// An answered command line, such as a request for information, ends the program before any shell
// exists; otherwise the shell is configured first and then handed to RunProgram together with the
// demo settings.
int main(int argc, char** argv) {
  const auto build = orvane::shell::browser::ThisBuild();
  // Skips the program name, yet stays at argv when argc is 0, so the range never runs backwards.
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  const orvane::app::ValueOption port{"--port", "PORT",
                                      "serve the page on 127.0.0.1:PORT (default: any free port)"};
  if (auto answer = orvane::app::AnswerCommandLine("orvane-browser", build.version, arguments,
                                                   std::span(&port, 1))) {
    return orvane::app::Print(*answer);
  }
  orvane::shell::BrowserShell::Config config;
  // Stops one short so that a value follows the name: "--port 8080" matches at index 0 and reads
  // index 1. The last occurrence wins; without one the port stays 0 and the system picks it.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == port.name) config.port = std::atoi(arguments[i + 1].c_str());
  }
  config.environment = {build.type, orvane::platform::PlatformTraits::Current().shellPlatform,
                        orvane::platform::MachineArchitecture()};
  orvane::shell::BrowserShell shell(config);
  // The development launcher talks to the local demo world.
  orvane::app::AppOptions options;
  auto demo = orvane::app::DemoSettingsFromEnvironment(ORVANE_DEMO_RUNTIME_SHA256_FILE);
  if (!demo) {
    std::fprintf(stderr, "orvane-browser: %s\n", demo.error().Message().c_str());
    return 2;
  }
  options.settings = std::move(*demo);
  // These two come after the move, which would otherwise overwrite them.
  options.settings.build = build;
  options.settings.game.meta.fabricInstallerJar = orvane::fabric_installer::EmbeddedInstallerJar();
  return orvane::app::RunProgram(shell, orvane::shell::EmbeddedAssets(), std::move(options), argc,
                                 argv);
}
