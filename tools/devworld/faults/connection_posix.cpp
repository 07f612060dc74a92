#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "faults/connection.hpp"
#include "faults/http_faults.hpp"
#include "util/log.hpp"

namespace orvane::devworld {

namespace {

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The server's descriptor of the connection between the two ports, or -1.
// The HTTP library does not hand it to handlers, so it is looked up.
int connectionSocket(int localPort, int remotePort) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (const dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
        ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
      continue;
    if (portOf(local) == localPort && portOf(peer) == remotePort) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

// No lingering, and the socket is closed at once by putting /dev/null in its
// place, so the library's own close later touches nothing but that.
void ResetConnection(const httplib::Request& req) {
  const int fd = connectionSocket(req.local_port, req.remote_port);
  if (fd < 0) {
    log::Warning("[faults] no socket for port {}; closing instead of resetting", req.remote_port);
    return;
  }
  linger off{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, fd);
    ::close(null);
  }
}

void StallConnection(const httplib::Request& req, FaultPlan& plan) {
  const int fd = connectionSocket(req.local_port, req.remote_port);
  const auto until = std::chrono::steady_clock::now() + kStallFor;
  while (!plan.Released() && std::chrono::steady_clock::now() < until) {
    if (fd < 0) {
      plan.Pause(std::chrono::milliseconds(50));
      continue;
    }
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return;
  }
}

}  // namespace orvane::devworld
