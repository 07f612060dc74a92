/*
 * Runs two kinds of loopback server for tests, with helpers for digests and repeatable data. Each
 * listens on a port the system picks, so URL is of use only once that port is bound: after Start
 * for HttpServer, after construction for RawServer. Both accept on a background thread that the
 * destructor ends and joins, so handlers have to return before teardown can finish.
 */
#include "test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvane::test {

HttpServer::HttpServer() {
  // Enough threads for twenty parallel keep-alive connections and a few stalls.
  server_.new_task_queue = [] { return new httplib::ThreadPool(48); };
  server_.set_keep_alive_timeout(1);
}

void HttpServer::Start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("unable to bind a test server");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing until the accept loop runs, so wait for it (bounded).
  for (int i = 0; i < 10000 && !server_.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server_.is_running()) throw std::runtime_error("test server did not start");
}

// The release comes before the stop: listen_after_bind returns once the pool's workers finish, so
// a handler still in WaitReleased would hold up the join until its timeout.
HttpServer::~HttpServer() {
  {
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
  // The predicate covers spurious wakeups and a release that came before the wait; on timeout its
  // value is false.
  return cv_.wait_for(lock, timeout, [&] { return released_; });
}

RawServer::RawServer(std::function<void(int)> serve) : serve_(std::move(serve)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 64) != 0)
    throw std::runtime_error("unable to bind a raw test server");
  // Port 0 let the kernel choose, so the real number has to be read back.
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0 || stopping_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      std::lock_guard lock(mu_);
      connections_.emplace_back([this, fd] {
        // The socket is closed right after this call, so serve_ must not close it itself.
        serve_(fd);
        ::close(fd);
      });
    }
  });
}

RawServer::~RawServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // Once the acceptor has ended, no thread can be added to connections_ while they are joined.
  acceptor_.join();
  std::lock_guard lock(mu_);
  for (auto& t : connections_) t.join();
}

std::string RawServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string RawServer::ReadHead(int fd) {
  std::string head;
  // Reading single bytes leaves a request body unread in the socket.
  char c = 0;
  while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head.push_back(c);
  return head;
}

void RawServer::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RawServer::Reset(int fd) {
  // Linger on with zero seconds only arms the reset; it goes out when the socket is closed after
  // serve_ returns.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

net::Sha1Digest Sha1Of(std::string_view content) {
  net::Sha1Digest d{};
  unsigned int len = 0;
  EVP_Digest(content.data(), content.size(), d.data(), &len, EVP_sha1(), nullptr);
  return d;
}

std::string Bytes(std::size_t length, unsigned seed) {
  std::string s(length, '\0');
  // Seed 0 starts at 1, since shifts and xors could never leave 0; its first byte is then 0x21,
  // from x = 270369.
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
