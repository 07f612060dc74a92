// Loopback sockets for the raw test servers: a listener takes connections on
// 127.0.0.1 until it goes, a free port takes none, and the outside address is
// never a loopback one.
#include "platform/loopback_socket.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::platform {
namespace {

TEST(LoopbackSocket, AListenerAcceptsUntilItGoesAndAFreePortAcceptsNothing) {
  int port = 0;
  {
    auto listener = LoopbackListener::Open();
    ASSERT_TRUE(listener) << listener.error().Message();
    port = listener->Port();
    ASSERT_GT(port, 0);
    bool accepted = false;
    std::thread acceptor([&] { accepted = static_cast<bool>(listener->Accept()); });
    EXPECT_TRUE(AcceptsConnections("127.0.0.1", port));
    acceptor.join();
    EXPECT_TRUE(accepted);
    // Held: another listener cannot take the port.
    EXPECT_FALSE(LoopbackListener::Open(port));
  }
  EXPECT_FALSE(AcceptsConnections("127.0.0.1", port));

  auto free = FreeLoopbackPort();
  ASSERT_TRUE(free) << free.error().Message();
  EXPECT_FALSE(AcceptsConnections("127.0.0.1", *free));
  EXPECT_FALSE(AcceptsConnections("not an address", *free));
  if (auto outside = OutsideIPv4Address()) EXPECT_FALSE(outside->starts_with("127.")) << *outside;
}

}  // namespace
}  // namespace orvane::platform
