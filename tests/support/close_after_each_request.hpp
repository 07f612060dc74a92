// The test servers' connection policy.
#pragma once

#include <httplib.h>

namespace orvane::test {

// One request per connection, so stopping a server never waits for an idle
// connection. A keep-alive time of 0 instead drops a request that reaches the
// server more than 10 ms after its connection, as it does on a busy machine.
inline void CloseAfterEachRequest(httplib::Server& server) {
  server.set_keep_alive_max_count(1);
}

}  // namespace orvane::test
