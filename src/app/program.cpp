#include "app/program.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/process_end.hpp"
#include "platform/single_instance.hpp"
#include "sync/update/applier.hpp"
#include "util/log.hpp"

namespace orvane::app {
namespace {

Result<std::unique_ptr<platform::SingleInstance>> claimSingleInstance(std::string_view name) {
  auto folder = platform::InstanceFolder(name);
  if (!folder) return Fail(folder.error());
  return platform::ClaimSingleInstance(*folder);
}

}  // namespace

int RunProgram(shell::Shell& shell, std::span<const shell::Asset> assets, AppOptions options,
               int argc, char** argv) {
  const char* levelSetting = std::getenv(log::kLevelVariable);
  log::SetLevel(log::ChooseLevel(shell.Environment().buildType, levelSetting));
  if (levelSetting != nullptr && !log::ParseLevel(levelSetting)) {
    log::Warning("unable to use {}={:?}: not one of trace, debug, info, warning, error",
                 log::kLevelVariable, levelSetting);
  }
  // What an update left beside the executable goes once the launcher that
  // ran it has ended. Asked for now, the executable's path is the one to
  // restart, also after an update has moved the running image aside.
  if (auto exe = platform::ExecutablePath()) {
    std::thread([exe = *exe] { sync::update::RemoveReplacedExecutable(exe); }).detach();
  }
  const std::string storageName = options.settings.build.appName;
  // Held while the window is open; a later start only brings the window up.
  std::unique_ptr<platform::SingleInstance> instance;
  if (auto claimed = claimSingleInstance(storageName); !claimed) {
    log::Warning("unable to make sure only one launcher runs: {}", claimed.error().Message());
  } else if (!(*claimed)->First()) {
    log::Info("the launcher is already running: asked it to show its window");
    return 0;
  } else {
    instance = std::move(*claimed);
    instance->OnShowRequested([&shell] { shell.WindowPresent(); });
  }
  // The page shows images from the community site and the avatar service.
  std::vector<std::string> imageSources = {options.settings.newsSite,
                                           options.settings.build.headRender};
  App app(std::move(options));
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);

  shell::Options settings;
  settings.storageName = storageName;
  settings.assets = assets;
  settings.onStartup = [&app](Context ctx, shell::Runtime& runtime) { app.startup(ctx, runtime); };
  settings.onDomReady = [] {};
  settings.onShutdown = [&app, &arguments, &instance](shell::Runtime& runtime) {
    // A restarted launcher must find the place free.
    instance.reset();
    app.respawnHook(runtime, arguments);
  };
  settings.bound = app.Operations();
  settings.imageSources = std::move(imageSources);

  if (auto ran = shell.Run(settings); !ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().Message().c_str());
  }
  // Like any desktop program, the launcher ends when its window has closed,
  // whatever background work (a running game's wait, a download) is left.
  log::Logger().flush();
  std::fflush(nullptr);
  platform::EndProcessNow(0);
}

}  // namespace orvane::app
