#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/loopback_socket.hpp"
#include "platform/windows_error.hpp"

namespace orvane::platform {

namespace {

// Winsock counts its users; this module is one for the rest of the process,
// as its sockets may live until the end.
bool winsockReady() {
  // The static is set by the first caller, even when several threads arrive together; a failed
  // start is remembered and not tried again.
  static const bool ready = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

SOCKET socketOf(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

std::intptr_t handleOf(SOCKET socket) {
  // INVALID_SOCKET has all its bits set and so becomes -1, the value that stands for no socket in
  // both classes.
  return static_cast<std::intptr_t>(socket);
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// A socket bound to 127.0.0.1:port, and the port it got.
Result<std::pair<SOCKET, int>> bound(int port) {
  if (!winsockReady()) return Fail("unable to start Winsock");
  // A child process that inherited the socket would keep the port in use after it is closed here,
  // hence the flag against inheritance.
  const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET)
    return Fail(WindowsError("socket", "127.0.0.1", ::WSAGetLastError()));
  // Without it a listener of another program could share the port.
  BOOL exclusive = TRUE;
  ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
  sockaddr_in address = loopback(port);
  int length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before closesocket, which may replace the thread's last error.
    const int error = ::WSAGetLastError();
    ::closesocket(socket);
    return Fail(WindowsError("bind", "127.0.0.1:" + std::to_string(port), error));
  }
  // The port is taken from what getsockname filled in, as a request for port 0 leaves the choice
  // to the system.
  return std::pair{socket, static_cast<int>(ntohs(address.sin_port))};
}

}  // namespace

void StreamSocket::close() {
  if (handle_ != kNone) ::closesocket(socketOf(handle_));
  handle_ = kNone;
}

std::size_t StreamSocket::Read(char* into, std::size_t size) {
  // recv takes its length as an int, so a larger buffer is filled only in part: for one of 3 GiB,
  // 1 GiB is asked for.
  const int wanted = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  const int n = ::recv(socketOf(handle_), into, wanted, 0);
  // SOCKET_ERROR is negative and counts as 0, like the peer's orderly end.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool StreamSocket::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // The cap keeps the length within an int; the loop sends the rest, so 3 GiB take at least
    // three calls.
    const int wanted = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int n = ::send(socketOf(handle_), bytes.data(), wanted, 0);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void StreamSocket::ResetOnClose() {
  // On, with a time of 0 seconds: closesocket then drops unsent data and resets the connection.
  const linger reset{1, 0};
  ::setsockopt(socketOf(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
               sizeof reset);
}

Result<LoopbackListener> LoopbackListener::Open(int port) {
  auto socket = bound(port);
  if (!socket) return Fail(socket.error());
  const auto [listener, boundPort] = *socket;
  if (::listen(listener, 64) != 0) {
    const int error = ::WSAGetLastError();
    ::closesocket(listener);
    return Fail(WindowsError("listen", "127.0.0.1:" + std::to_string(boundPort), error));
  }
  return LoopbackListener(handleOf(listener), boundPort);
}

void LoopbackListener::close() {
  if (handle_ != -1) ::closesocket(socketOf(handle_));
  handle_ = -1;
}

StreamSocket LoopbackListener::Accept() {
  const SOCKET socket = ::accept(socketOf(handle_), nullptr, nullptr);
  if (socket == INVALID_SOCKET) return StreamSocket();
  return StreamSocket(handleOf(socket));
}

bool AcceptsConnections(const std::string& host, int port) {
  // This can be the first use of sockets in the process, with no listener opened before it.
  if (!winsockReady()) return false;
  // An IPv6 address has a colon in it ("::1"), an IPv4 address never does.
  const bool v6 = host.find(':') != std::string::npos;
  const SOCKET socket = ::WSASocketW(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return false;
  // Keeps this value when the text is not an address of the chosen family, and the answer is then
  // false.
  int rc = SOCKET_ERROR;
  if (v6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET6, host.c_str(), &address.sin6_addr) == 1)
      rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
      rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ::closesocket(socket);
  return rc == 0;
}

Result<int> FreeLoopbackPort() {
  // Port 0 lets the system choose; the number stays valid after the close, but is no longer
  // reserved.
  auto socket = bound(0);
  if (!socket) return Fail(socket.error());
  ::closesocket(socket->first);
  return socket->second;
}

std::optional<std::string> OutsideIPv4Address() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  // A first guess. When it is too small, the call writes the size it needs here and the next round
  // allocates that much.
  ULONG size = 16 * 1024;
  std::vector<char> buffer;
  // Starts as the error that asks for another try, so that the loop is entered at all.
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the calls; a few tries settle it.
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    rc = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return std::nullopt;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
       adapter != nullptr; adapter = adapter->Next) {
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
      if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr) continue;
      // rfind from position 0 can match only at the start, which makes this a prefix test. The
      // text is copied into the result before the buffer goes.
      if (std::string_view(text).rfind("127.", 0) != 0) return text;
    }
  }
  return std::nullopt;
}

}  // namespace orvane::platform
