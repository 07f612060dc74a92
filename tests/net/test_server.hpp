// Real servers on 127.0.0.1 for the download tests: cpp-httplib for ordinary
// answers and a raw socket server for answers httplib cannot give (a reset
// connection, a status line of our own).
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/download_info.hpp"
#include "platform/loopback_socket.hpp"

namespace orvane::test {

// An httplib server on a free loopback port, stopped by the destructor.
// Handlers that stall wait on Released(), which the destructor sets first.
class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& Raw() { return server_; }
  void Start();  // after the routes are set
  std::string URL(const std::string& path) const;
  int Port() const { return port_; }

  // Waits up to `timeout` or until the server is being torn down; true when
  // torn down.
  bool WaitReleased(std::chrono::milliseconds timeout);

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
};

using Connection = platform::StreamSocket;

// Accepts connections on a free loopback port and hands each to `serve` on
// its own thread; the connection is closed after it.
class RawServer {
 public:
  explicit RawServer(std::function<void(Connection&)> serve);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string URL(const std::string& path) const;

  // Reads the request head (up to the blank line).
  static std::string ReadHead(Connection& connection);
  // Exactly `size` bytes, fewer only when the connection ends first.
  static std::string ReadBytes(Connection& connection, std::size_t size);

 private:
  platform::LoopbackListener listener_;
  std::function<void(Connection&)> serve_;
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stopping_{false};
};

net::Sha1Digest Sha1Of(std::string_view content);
// Deterministic filler bytes of the given length.
std::string Bytes(std::size_t length, unsigned seed = 1);

}  // namespace orvane::test
