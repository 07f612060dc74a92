// TCP sockets of the loopback address for what the standard library and
// cpp-httplib cannot do: a raw server that answers byte by byte or resets a
// connection, a check whether a port accepts connections, a free port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// A connected socket, closed when its owner goes.
class StreamSocket {
 public:
  StreamSocket() = default;
  ~StreamSocket();
  StreamSocket(StreamSocket&& other) noexcept;
  StreamSocket& operator=(StreamSocket&& other) noexcept;
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  explicit operator bool() const { return handle_ != kNone; }
  // Bytes read into `into`; 0 at the peer's end of sending or on an error.
  std::size_t Read(char* into, std::size_t size);
  // Whether every byte was sent.
  bool WriteAll(std::string_view bytes);
  // Makes closing send a TCP reset instead of an orderly end.
  void ResetOnClose();

 private:
  friend class LoopbackListener;
  static constexpr std::intptr_t kNone = -1;
  explicit StreamSocket(std::intptr_t handle) : handle_(handle) {}
  void close();

  std::intptr_t handle_ = kNone;
};

// Listens on 127.0.0.1.
class LoopbackListener {
 public:
  // `port` 0: a free port the system picks.
  static Result<LoopbackListener> Open(int port = 0);
  ~LoopbackListener();
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  // Waits for the next connection; an empty socket when accepting failed. A
  // connection of one's own wakes a waiting Accept: closing the listener
  // under it would race with the call.
  StreamSocket Accept();

 private:
  LoopbackListener(std::intptr_t handle, int port) : handle_(handle), port_(port) {}
  void close();

  std::intptr_t handle_ = -1;
  int port_ = 0;
};

// Whether a TCP connection to `host` (an IPv4 or IPv6 address) and `port` is
// accepted; the connection is closed at once.
bool AcceptsConnections(const std::string& host, int port);

// A port of 127.0.0.1 that nothing listens on, free when this returns.
Result<int> FreeLoopbackPort();

// An IPv4 address of this machine outside the loopback network, when it has
// one.
std::optional<std::string> OutsideIPv4Address();

}  // namespace orvane::platform
