#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include <cstdint>

#include "platform/loopback_port.hpp"

namespace orvane::platform {

bool IPv6LoopbackPortFree(int port) {
  // Winsock counts its users: this call is one for as long as it runs.
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool bound = false;
  const SOCKET socket = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (socket != INVALID_SOCKET) {
    // Without it a listener of another program could share the port.
    BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::closesocket(socket);
  }
  ::WSACleanup();
  return bound;
}

}  // namespace orvane::platform
