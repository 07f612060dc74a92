/*
 * Gives tests two loopback servers and reproducible content to serve. HttpServer binds in Start
 * and then listens on a thread of its own, while RawServer accepts from its constructor on and
 * gives each connection it serves another thread. Both destructors set a flag, wake whoever is
 * blocked and then join, so their threads do not outlive the object they point to.
 */
#include "test_server.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace orvane::test {

HttpServer::HttpServer() {
  // Enough threads for twenty parallel keep-alive connections and a few stalls.
  server_.new_task_queue = [] { return new httplib::ThreadPool(48); };
  server_.set_keep_alive_timeout(1);
}

void HttpServer::Start() {
  // Binding comes before the thread starts, so URL() has its port when Start returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("unable to bind a test server");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing until the accept loop runs, so wait for it (bounded).
  for (int i = 0; i < 10000 && !server_.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server_.is_running()) throw std::runtime_error("test server did not start");
}

HttpServer::~HttpServer() {
  {
    // Stalled handlers are released before stop(), since the join below waits for handlers still
    // running. The lock keeps the change from slipping between a waiter's check and its sleep.
    std::lock_guard lock(mu_);
    released_ = true;
  }
  cv_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool HttpServer::WaitReleased(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return released_; });
}

namespace {

platform::LoopbackListener listen() {
  auto listener = platform::LoopbackListener::Open();
  if (!listener)
    throw std::runtime_error("unable to bind a raw test server: " + listener.error().Message());
  return std::move(*listener);
}

}  // namespace

RawServer::RawServer(std::function<void(Connection&)> serve)
    : listener_(listen()), serve_(std::move(serve)) {
  acceptor_ = std::thread([this] {
    for (;;) {
      Connection connection = listener_.Accept();
      // The flag is read after Accept because the destructor's wake-up is itself a connection,
      // which must not reach serve_.
      if (!connection || stopping_) return;
      std::lock_guard lock(mu_);
      connections_.emplace_back([this, connection = std::move(connection)]() mutable {
        serve_(connection);
        connection = Connection();
      });
    }
  });
}

RawServer::~RawServer() {
  stopping_ = true;
  // Wakes the acceptor, which sees that it is to stop.
  platform::AcceptsConnections("127.0.0.1", listener_.Port());
  // Once the acceptor has ended, connections_ can no longer grow while its threads are joined.
  acceptor_.join();
  std::lock_guard lock(mu_);
  for (auto& t : connections_) t.join();
}

std::string RawServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(listener_.Port()) + path;
}

std::string RawServer::ReadHead(Connection& connection) {
  std::string head;
  char c = 0;
  // Reading single bytes leaves whatever follows the blank line in the connection for ReadBytes.
  while (head.find("\r\n\r\n") == std::string::npos && connection.Read(&c, 1) == 1)
    head.push_back(c);
  return head;
}

std::string RawServer::ReadBytes(Connection& connection, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = connection.Read(bytes.data() + got, size - got);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

net::Sha1Digest Sha1Of(std::string_view content) {
  net::Sha1Digest d{};
  unsigned int len = 0;
  EVP_Digest(content.data(), content.size(), d.data(), &len, EVP_sha1(), nullptr);
  return d;
}

std::string Bytes(std::size_t length, unsigned seed) {
  std::string s(length, '\0');
  // The + 1 makes seed 0 start from 1; a zero state would stay zero through the xorshift steps.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

}  // namespace orvane::test
