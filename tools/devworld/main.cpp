// orvane-devworld: starts the local demo world and serves until interrupted.
#include <csignal>
#include <cstdio>

#include "game/game_host.hpp"

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  auto game = orvane::devworld::GameHost::Start(orvane::devworld::DefaultGameHostOptions());
  if (!game) {
    std::fprintf(stderr, "orvane-devworld: game services: %s\n", game.error().Message().c_str());
    return 1;
  }
  std::puts("orvane-devworld ready");
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
