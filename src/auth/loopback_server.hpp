// An HTTP server reachable from this machine only: it listens on 127.0.0.1
// and, where the system has IPv6, on ::1 with the same port, so that an
// address naming "localhost" reaches it whichever of the two is tried.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

struct LoopbackServerOptions {
  std::chrono::seconds readTimeout{10};
  std::chrono::seconds writeTimeout{10};
  std::size_t threads = 4;  // request tasks per address
  // A larger request body is refused with 413 before it is read whole; the
  // redirect carries its answer in the address, not in a body.
  std::size_t maxBody = 64 * 1024;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer(Handler handler, LoopbackServerOptions options = {});
  // Stops serving and waits for open requests.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds a port chosen by the system and starts serving every path with the
  // handler. `onServeEnd` is called once per address when its serving ends,
  // with true after a shutdown.
  Result<int> Listen(std::function<void(bool stopped)> onServeEnd = {});

  // No new connections; open requests are finished. Waits until they are or
  // `ctx` ends, whichever comes first.
  Result<> Shutdown(const Context& ctx);

  int Port() const { return port_; }

 private:
  void stopAll();

  Handler handler_;
  LoopbackServerOptions options_;
  std::vector<std::unique_ptr<httplib::Server>> servers_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::size_t serving_ = 0;
  std::atomic<bool> stopRequested_{false};
};

// Whether the system lets a socket bind ::1 (false where IPv6 is switched off).
bool IPv6LoopbackAvailable();

}  // namespace orvane::auth
