// orvane: the desktop launcher. Built twice: against the real services, and as
// orvane-demo against the local demo world.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/demo_settings.hpp"
#include "app/program.hpp"
#include "fabric_installer/embedded.hpp"
#include "shell/gtk/gtk_shell.hpp"

#ifdef ORVANE_DEMO_WORLD
constexpr std::string_view kProgram = "orvane-demo";
#else
constexpr std::string_view kProgram = "orvane";
#endif

int main(int argc, char** argv) {
  orvane::app::AppOptions options;
  options.settings = orvane::app::Settings::Production();
  // The program name is skipped: with argc = 3 this takes argv[1] and argv[2]. With argc = 0,
  // std::min gives 0 and the range is empty instead of running backwards.
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  // A command line that has an answer ends the program here, before a shell is created or demo
  // settings are read.
  if (auto answer =
          orvane::app::AnswerCommandLine(kProgram, options.settings.build.version, arguments)) {
    return orvane::app::Print(*answer);
  }
  orvane::shell::gtk::GtkShell shell(
      orvane::shell::gtk::CurrentEnvironment(options.settings.build.type));
#ifdef ORVANE_DEMO_WORLD
  auto demo = orvane::app::DemoSettingsFromEnvironment(ORVANE_DEMO_RUNTIME_SHA256_FILE);
  if (!demo) {
    std::fprintf(stderr, "orvane-demo: %s\n", demo.error().Message().c_str());
    return 2;
  }
  // The demo settings replace the whole set, so the build details are carried over before the move
  // overwrites them.
  demo->build = options.settings.build;
  options.settings = std::move(*demo);
#endif
  // Set after the demo settings are swapped in, which would otherwise discard it.
  options.settings.game.meta.fabricInstallerJar = orvane::fabric_installer::EmbeddedInstallerJar();
  return orvane::app::RunProgram(shell, orvane::shell::EmbeddedAssets(), std::move(options), argc,
                                 argv);
}
