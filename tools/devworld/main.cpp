// orvane-devworld: starts the local demo world and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "game/game_host.hpp"
#include "identity/identity_services.hpp"
#include "sync/sync_server.hpp"
#include "website/website.hpp"
#include "world.hpp"

int main(int argc, char** argv) {
  std::string syncRoot = ORVANE_DEVWORLD_DIR "/sample";
  std::string releases;         // none: no launcher update is offered
  std::string tlsCert, tlsKey;  // none: the sync service speaks plaintext
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--sync-root") == 0)
      syncRoot = argv[++i];
    else if (std::strcmp(argv[i], "--releases") == 0)
      releases = argv[++i];
    else if (std::strcmp(argv[i], "--sync-tls-cert") == 0)
      tlsCert = argv[++i];
    else if (std::strcmp(argv[i], "--sync-tls-key") == 0)
      tlsKey = argv[++i];
  }

  // Blocked before any server thread starts, so only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    auto sync = orvane::devworld::SyncServer::Start(
        {.root = syncRoot, .releases = releases, .tlsCert = tlsCert, .tlsKey = tlsKey});
    if (!sync) {
      std::fprintf(stderr, "orvane-devworld: %s\n", sync.error().Message().c_str());
      return 1;
    }
    orvane::devworld::Website website(orvane::devworld::kWebsitePort);
    orvane::devworld::identity::IdentityServices identity;
    if (auto started = identity.Start(); !started) {
      std::fprintf(stderr, "orvane-devworld: identity services: %s\n",
                   started.error().Message().c_str());
      return 1;
    }
    auto game = orvane::devworld::GameHost::Start(orvane::devworld::DefaultGameHostOptions());
    if (!game) {
      std::fprintf(stderr, "orvane-devworld: game services: %s\n", game.error().Message().c_str());
      return 1;
    }

    std::puts("orvane-devworld ready");
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-devworld: %s\n", e.what());
    return 1;
  }
  return 0;
}
