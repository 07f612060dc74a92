// orvane-devworld: starts the local demo world and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <exception>

#include "game/game_host.hpp"
#include "website/website.hpp"
#include "world.hpp"

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    orvane::devworld::Website website(orvane::devworld::kWebsitePort);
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
