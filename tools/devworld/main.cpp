// orvane-devworld: starts the local demo world and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <exception>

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
