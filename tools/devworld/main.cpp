// orvane-devworld: starts the local demo world and serves until interrupted.
#include <csignal>
#include <cstdio>

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::puts("orvane-devworld ready");
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
