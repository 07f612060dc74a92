#include "faults/http_faults.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

// Drops the connection with a reset: no lingering, and the socket is closed
// at once by putting /dev/null in its place, so the library's own close
// later touches nothing but that.
void resetConnection(const httplib::Request& req) {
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

// Waits until the client closes the connection, the plan is released or
// kStallFor has passed.
void stall(const httplib::Request& req, FaultPlan& plan) {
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

}  // namespace

void AnswerWithFault(HttpFault fault, const std::string& body, const std::string& contentType,
                     const httplib::Request& req, httplib::Response& res,
                     std::shared_ptr<FaultPlan> plan) {
  const std::string half = body.substr(0, body.size() / 2);
  switch (fault) {
    case HttpFault::NoRanges:
      // The range the library would otherwise serve is dropped.
      const_cast<httplib::Request&>(req).ranges.clear();
      res.set_content(body, contentType.c_str());
      return;
    case HttpFault::Status500:
      res.status = 500;
      res.set_content("injected fault: internal error\n", "text/plain");
      return;
    case HttpFault::Status503:
      res.status = 503;
      res.set_header("Retry-After", "1");
      res.set_content("injected fault: service unavailable\n", "text/plain");
      return;
    case HttpFault::Truncated:
      res.set_content(half, contentType.c_str());
      return;
    case HttpFault::WrongContent: {
      std::string wrong = body;
      if (wrong.empty()) wrong = "x";
      for (std::size_t i = 0; i < wrong.size(); i += 997) wrong[i] = static_cast<char>(~wrong[i]);
      res.set_content(wrong, contentType.c_str());
      return;
    }
    case HttpFault::RedirectLoop:
      res.status = 302;
      res.set_header("Location", req.target);
      return;
    case HttpFault::ResetMidBody:
    case HttpFault::Stall:
    case HttpFault::BreakOff:
      break;
  }
  // The headers promise the whole file; part of it follows, then the fault.
  const std::string sent =
      fault == HttpFault::BreakOff ? body.substr(0, body.size() / 5 * 4) : half;
  const_cast<httplib::Request&>(req).ranges.clear();
  res.set_content_provider(
      body.size(), contentType,
      [fault, sent, plan, &req](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < sent.size() && !sink.write(sent.data() + offset, sent.size() - offset))
          return false;
        if (fault == HttpFault::Stall) {
          stall(req, *plan);
        } else if (fault == HttpFault::ResetMidBody) {
          resetConnection(req);
        }
        // A break-off closes in order, so that every byte sent arrives.
        return false;
      });
}

}  // namespace orvane::devworld
