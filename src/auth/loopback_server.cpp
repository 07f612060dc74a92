#include "auth/loopback_server.hpp"

#include "platform/loopback_port.hpp"

namespace orvane::auth {

namespace {

constexpr int kBindAttempts = 10;
constexpr auto kStartLimit = std::chrono::seconds(10);

std::unique_ptr<httplib::Server> newServer(const LoopbackServer::Handler& handler,
                                           const LoopbackServerOptions& options) {
  auto server = std::make_unique<httplib::Server>();
  const std::size_t threads = options.threads;
  server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server->set_read_timeout(options.readTimeout);
  server->set_write_timeout(options.writeTimeout);
  server->set_payload_max_length(options.maxBody);
  // One request per connection, so that a shutdown never waits on an idle
  // kept-alive connection of the web view.
  server->set_keep_alive_max_count(1);
  for (const char* pattern : {".*"}) {
    server->Get(pattern, handler);
    server->Post(pattern, handler);
    server->Put(pattern, handler);
    server->Delete(pattern, handler);
    server->Options(pattern, handler);
    server->Patch(pattern, handler);
  }
  return server;
}

// httplib keeps a bound socket until its serving loop ends: run the loop
// briefly so that a server given up after binding releases its port.
void discard(std::unique_ptr<httplib::Server> server) {
  std::thread loop([&] { server->listen_after_bind(); });
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (!server->is_running() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server->stop();
  loop.join();
}

}  // namespace

bool IPv6LoopbackAvailable() {
  return platform::IPv6LoopbackPortFree(0);
}

LoopbackServer::LoopbackServer(Handler handler, LoopbackServerOptions options)
    : handler_(std::move(handler)), options_(options) {}

LoopbackServer::~LoopbackServer() {
  stopAll();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

Result<int> LoopbackServer::Listen(std::function<void(bool stopped)> onServeEnd) {
  if (!servers_.empty()) return Fail("server already listening");
  const bool ipv6 = IPv6LoopbackAvailable();
  for (int attempt = 0; attempt < kBindAttempts && servers_.empty(); ++attempt) {
    auto v4 = newServer(handler_, options_);
    const int port = v4->bind_to_any_port("127.0.0.1");
    if (port <= 0) return Fail("listen tcp 127.0.0.1:0: no port could be bound");
    std::vector<std::unique_ptr<httplib::Server>> bound;
    bound.push_back(std::move(v4));
    if (ipv6) {
      // Another program may hold this port on ::1; then try another port, so
      // that "localhost" can never lead to someone else's listener.
      auto v6 = newServer(handler_, options_);
      if (!platform::IPv6LoopbackPortFree(port) || !v6->bind_to_port("::1", port)) {
        discard(std::move(bound.front()));
        continue;
      }
      bound.push_back(std::move(v6));
    }
    servers_ = std::move(bound);
    port_ = port;
  }
  if (servers_.empty())
    return Fail("listen tcp localhost:0: no port free on both loopback addresses");

  {
    std::lock_guard lock(mu_);
    serving_ = servers_.size();
  }
  for (auto& server : servers_) {
    threads_.emplace_back([this, s = server.get(), onServeEnd] {
      s->listen_after_bind();
      if (onServeEnd) onServeEnd(stopRequested_.load());
      std::lock_guard lock(mu_);
      --serving_;
      cv_.notify_all();
    });
  }
  // A stop before the loop runs would be lost: wait until every address serves.
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  for (auto& server : servers_) {
    while (!server->is_running()) {
      if (std::chrono::steady_clock::now() > limit) {
        stopAll();
        return Fail("listen tcp localhost:{}: the server did not start", port_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return port_;
}

void LoopbackServer::stopAll() {
  stopRequested_ = true;
  for (auto& server : servers_) server->stop();
}

Result<> LoopbackServer::Shutdown(const Context& ctx) {
  stopAll();
  std::unique_lock lock(mu_);
  cv_.wait(lock, ctx.StopToken(), [&] { return serving_ == 0; });
  if (serving_ == 0) return {};
  if (auto err = ctx.Err(); !err) return Fail(err.error());
  return Fail("shutdown interrupted");
}

}  // namespace orvane::auth
