/*
 * Runs a private nginx process for the tests to fetch from. The constructor picks a loopback port,
 * writes a configuration naming it, spawns the program and polls the port until a connection
 * succeeds, so a constructed object can be used at once. The port number is the link between the
 * configuration, the polling and the addresses handed out. The process id lets the destructor stop
 * and reap exactly that process.
 */
#include "nginx.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvane::test {

namespace {

constexpr const char* kProgram = "/usr/sbin/nginx";

// Binds to port 0, which the zeroed address holds, so the kernel picks a free port that
// getsockname then reads back. The socket is closed again so that nginx can bind the port itself.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Connects and closes without sending a byte; a refused connection means that nothing listens
// there yet.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool Nginx::Available() {
  return ::access(kProgram, X_OK) == 0;
}

Nginx::Nginx(const std::filesystem::path& root, const std::filesystem::path& work) {
  std::filesystem::create_directories(work);
  port_ = freePort();
  const auto conf = work / "nginx.conf";
  {
    const std::string w = work.string();
    std::ofstream out(conf);
    // Without a daemon or a master, the process that was spawned is itself the server, so pid_
    // stays the one to signal and wait for.
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << w << "/nginx.pid;\nerror_log " << w << "/error.log warn;\n"
        << "events { worker_connections 512; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
        << "  keepalive_requests 100000;\n  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << w << "/body;\n  proxy_temp_path " << w << "/proxy;\n"
        << "  fastcgi_temp_path " << w << "/fastcgi;\n  uwsgi_temp_path " << w << "/uwsgi;\n"
        << "  scgi_temp_path " << w << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string()
        << ";\n  }\n}\n";
  }
  const std::string errorLog = (work / "error.log").string();
  const std::string confText = conf.string();
  const std::string prefix = work.string() + "/";
  // The -e option gives nginx its error log before the configuration is read, so an early failure
  // also lands in the file the exception names.
  const char* argv[] = {kProgram,       "-e", errorLog.c_str(), "-p",
                        prefix.c_str(), "-c", confText.c_str(), nullptr};
  if (posix_spawn(&pid_, kProgram, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    throw std::runtime_error("unable to start nginx");
  // Ready once it accepts connections; give up after ten seconds.
  for (int i = 0; i < 1000 && !accepts(port_); ++i) {
    int status = 0;
    // With WNOHANG this yields 0 while nginx still runs and its id once it has ended, so a
    // rejected configuration fails here without waiting out the ten seconds.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("nginx ended at start; see " + errorLog);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!accepts(port_)) throw std::runtime_error("nginx does not accept connections");
}

Nginx::~Nginx() {
  // An id of 0 or -1 must not reach kill, where it would signal a whole process group or every
  // process allowed.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string Nginx::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace orvane::test
