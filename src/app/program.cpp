#include "app/program.hpp"

#include <cstdio>
#include <cstdlib>

#include "util/log.hpp"

namespace orvane::app {

int RunProgram(shell::Shell& shell, std::span<const shell::Asset> assets, AppOptions options,
               int argc, char** argv) {
  const char* levelSetting = std::getenv(log::kLevelVariable);
  log::SetLevel(log::ChooseLevel(shell.Environment().buildType, levelSetting));
  if (levelSetting != nullptr && !log::ParseLevel(levelSetting)) {
    log::Warning("unable to use {}={:?}: not one of trace, debug, info, warning, error",
                 log::kLevelVariable, levelSetting);
  }
  const std::string storageName = options.settings.build.appName;
  App app(std::move(options));
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);

  shell::Options settings;
  settings.storageName = storageName;
  settings.assets = assets;
  settings.onStartup = [&app](Context ctx, shell::Runtime& runtime) { app.startup(ctx, runtime); };
  settings.onDomReady = [] {};
  settings.onShutdown = [&app, &arguments](shell::Runtime& runtime) {
    app.respawnHook(runtime, arguments);
  };
  settings.bound = app.Operations();

  if (auto ran = shell.Run(settings); !ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().Message().c_str());
  }
  // Like any desktop program, the launcher ends when its window has closed,
  // whatever background work (a running game's wait, a download) is left.
  log::Logger().flush();
  std::fflush(nullptr);
  std::quick_exit(0);
}

}  // namespace orvane::app
