/*
 * Hands a socket handle from one owner to another, for connections and listeners alike. A move
 * leaves -1 in the source, which each system's close() skips, so the handle is closed once, by its
 * last owner.
 */
#include "platform/loopback_socket.hpp"

#include <utility>

// What both systems share; opening, closing and the calls are each system's.
namespace orvane::platform {

StreamSocket::~StreamSocket() {
  close();
}

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  // Without this test a self-move would close the socket it should keep.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

LoopbackListener::~LoopbackListener() {
  close();
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
  }
  return *this;
}

}  // namespace orvane::platform
