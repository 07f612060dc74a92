// orvane-devworld: starts the local demo world, reports where its services
// listen, and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/demo_addresses.hpp"
#include "game/game_host.hpp"
#include "identity/identity_services.hpp"
#include "options.hpp"
#include "platform/atomic_file.hpp"
#include "sync/sync_server.hpp"
#include "website/website.hpp"
#include "world.hpp"

namespace {

// Returns the exit status, so a caller can report and leave in one statement. 1 stands for a world
// that could not run; main gives 2 for a bad command line.
int failed(const std::string& what) {
  std::fprintf(stderr, "orvane-devworld: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane::devworld;
  auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "orvane-devworld: %s\nTry orvane-devworld --help.\n",
                 options.error().Message().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }

  // Blocked before any server thread starts, so only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    auto sync = SyncServer::Start({.root = options->syncRoot,
                                   .releases = options->releases,
                                   .faults = options->faults,
                                   .tlsCert = options->syncTlsCert,
                                   .tlsKey = options->syncTlsKey});
    if (!sync) return failed(sync.error().Message());
    Website website;
    identity::IdentityServices identity(
        {.TokenLifetime = options->tokenLifetime, .GameTokenLifetime = options->gameTokenLifetime});
    if (auto started = identity.Start(); !started)
      return failed("identity services: " + started.error().Message());
    identity.SetBehaviour(options->identity);
    auto gameOptions = DefaultGameHostOptions();
    gameOptions.faults = options->faults;
    gameOptions.windowsRuntimeZipPath = options->windowsRuntime.string();
    auto game = GameHost::Start(gameOptions);
    if (!game) return failed("game services: " + game.error().Message());

    const std::string addresses = orvane::demo::ToJSON({
        .sync = BaseURL((*sync)->Port()),
        .website = BaseURL(website.Port()),
        .gameMeta = (*game)->MetaBase(),
        .fabric = (*game)->FabricBase(),
        .statics = (*game)->StaticBase(),
        .identity = identity.IdentityBase(),
        .userAuth = identity.UserAuthBase(),
        .xsts = identity.XstsBase(),
        .gameServices = identity.GameServicesBase(),
    });
    // Whole or not at all: a reader never sees half of it.
    if (!options->addressFile.empty()) {
      auto written =
          orvane::platform::ReplaceFileAtomically(options->addressFile, addresses + "\n", 0644);
      if (!written) return failed(written.error().Message());
    }
    std::printf("orvane-devworld ready %s\n", addresses.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    // A stopped world's addresses would lead a launcher to closed ports.
    if (!options->addressFile.empty()) {
      std::error_code ignored;
      std::filesystem::remove(options->addressFile, ignored);
    }
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  return 0;
}
