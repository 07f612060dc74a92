#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/loopback_socket.hpp"
#include "platform/system_error.hpp"

namespace orvane::platform {

namespace {

int fdOf(std::intptr_t handle) {
  return static_cast<int>(handle);
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// A socket bound to 127.0.0.1:port, and the port it got.
Result<std::pair<int, int>> bound(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(SystemError("socket", "127.0.0.1", errno));
  sockaddr_in address = loopback(port);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Closing may change errno, so the cause is kept first.
    const int error = errno;
    ::close(fd);
    return Fail(SystemError("bind", "127.0.0.1:" + std::to_string(port), error));
  }
  // For port 0 the system chose the port, and getsockname has written it over the 0 in `address`.
  return std::pair{fd, static_cast<int>(ntohs(address.sin_port))};
}

}  // namespace

void StreamSocket::close() {
  if (handle_ != kNone) ::close(fdOf(handle_));
  handle_ = kNone;
}

std::size_t StreamSocket::Read(char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fdOf(handle_), into, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

bool StreamSocket::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL a peer that has gone gives an error here; a SIGPIPE would by default end
    // the process.
    const ssize_t n = ::send(fdOf(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // One send may take only a part: when 4 of 10 bytes went out, the next round sends the other
    // 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void StreamSocket::ResetOnClose() {
  // Lingering switched on with a time of 0 seconds is what turns the close into a reset; unsent
  // data is dropped.
  const linger reset{1, 0};
  ::setsockopt(fdOf(handle_), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

Result<LoopbackListener> LoopbackListener::Open(int port) {
  auto socket = bound(port);
  if (!socket) return Fail(socket.error());
  const auto [fd, boundPort] = *socket;
  if (::listen(fd, 64) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(SystemError("listen", "127.0.0.1:" + std::to_string(boundPort), error));
  }
  return LoopbackListener(fd, boundPort);
}

void LoopbackListener::close() {
  if (handle_ != -1) ::close(fdOf(handle_));
  handle_ = -1;
}

StreamSocket LoopbackListener::Accept() {
  for (;;) {
    const int fd = ::accept4(fdOf(handle_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return StreamSocket(fd);
    // ECONNABORTED means that one peer gave up before it was accepted; the listener still works,
    // so the wait goes on.
    if (errno != EINTR && errno != ECONNABORTED) return StreamSocket();
  }
}

bool AcceptsConnections(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Stays -1 when inet_pton refuses the text, so a host name such as "localhost" gives false
  // without a connection being tried.
  int rc = -1;
  if (v6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET6, host.c_str(), &address.sin6_addr) == 1)
      rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
      rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ::close(fd);
  return rc == 0;
}

Result<int> FreeLoopbackPort() {
  auto socket = bound(0);
  if (!socket) return Fail(socket.error());
  ::close(socket->first);
  return socket->second;
}

std::optional<std::string> OutsideIPv4Address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that is tested before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    if (std::string_view(text).rfind("127.", 0) != 0) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace orvane::platform
