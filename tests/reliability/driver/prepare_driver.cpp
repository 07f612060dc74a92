// A launcher without a window for the kill test: reads the saved session,
// selects one modpack and prepares it against the given demo world, then
// prints the outcome ("ready" or "error: <message>") and exits 0 or 1.
//
// orvane-prepare-driver --sync HOST:PORT --meta URL --fabric URL --static URL
//                       --runtime-sha256 HEX --config DIR --modpack ID
// The user cache folder comes from XDG_CACHE_HOME.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "fabric_installer/embedded.hpp"
#include "file_key_store.hpp"
#include "launcher_run.hpp"
#include "platform/folders.hpp"
#include "util/log.hpp"

using namespace orvane;

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  for (const char* key :
       {"--sync", "--meta", "--fabric", "--static", "--runtime-sha256", "--config", "--modpack"}) {
    if (!args.contains(key)) {
      std::fprintf(stderr, "orvane-prepare-driver: %s is required\n", key);
      return 2;
    }
  }
  log::SetLevel(spdlog::level::info);

  auto cache = platform::UserCacheDir();
  if (!cache) {
    std::fprintf(stderr, "orvane-prepare-driver: %s\n", cache.error().Message().c_str());
    return 2;
  }
  const std::filesystem::path config = args["--config"];
  reliability::LauncherSettings settings;
  settings.syncTarget = args["--sync"];
  auto& meta = settings.game.meta;
  meta.manifestBase = args["--meta"];
  meta.librariesBase = args["--meta"] + "/libraries/";
  meta.assetsBase = args["--meta"] + "/assets/";
  meta.fabricMavenBase = args["--fabric"] + "/maven/";
  meta.fabricMetaHost = args["--fabric"];
  meta.runtime.staticHostBase = args["--static"];
  meta.runtime.archiveSha256 = args["--runtime-sha256"];
  meta.fabricInstallerJar = fabric_installer::EmbeddedInstallerJar();
  // The launcher's folder in the user cache, where the kill test checks the install.
  meta.appFolder = "OrvaneLauncher";
  settings.cacheDir = *cache / meta.appFolder;
  settings.storage = std::make_shared<auth::SessionStorage>(auth::SessionStorage{
      config / "sess.json", std::make_shared<platform::DataProtection>(
                                std::make_shared<reliability::FileKeyStore>(config / "key"))});

  using namespace std::chrono_literals;
  auto run = reliability::LauncherRun::Start(settings, 120s);
  if (!run) {
    std::printf("error: %s\n", run.error().Message().c_str());
    return 1;
  }
  if (auto opened = (*run)->OpenSelector(120s); !opened) {
    std::printf("error: %s\n", opened.error().Message().c_str());
    return 1;
  }
  std::puts("selecting");
  std::fflush(stdout);
  auto selected = (*run)->Select(args["--modpack"], 600s);
  if (!selected) {
    std::printf("error: %s\n", selected.error().Message().c_str());
    return 1;
  }
  if (selected->state != "ready") {
    std::printf("error: %s\n", selected->error.c_str());
    return 1;
  }
  std::puts("ready");
  return 0;
}
