// The real TSyncClient: gRPC over one HTTP/2 channel, TLS unless the build
// turned it off.
//
// Start-up makes one with OpenTSyncClient(target, options) (target
// "host:29145"); making it does not connect, the channel connects on first use. The same client
// serves every task at once. The channel closes when the last reference to the
// client goes away, so "closing" at shut-down is dropping the client.
//
// The channel reconnects quickly: its back-off between connection attempts is
// capped at one second, and a call that finds the service unreachable asks the
// channel to connect again, so a selector opened once the service is back up
// succeeds even when the channel was created while it was down.
//
// Every call is bounded, so a service that takes a call and goes silent cannot
// hold the launcher: a unary call ends at its deadline, a stream once it has
// sent nothing for the stall limit.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sync/client.hpp"
#include "sync/stall_guard.hpp"

namespace orvane::sync {

struct ChannelOptions {
  // TLS, verifying the service against `caPem` (PEM certificates) or, when
  // that is empty, the system's roots. Off: plaintext, for a service that
  // cannot speak TLS (and the demo world without certificates).
  bool tls = false;
  std::string caPem;
  // The deadline of each unary call (sooner when the caller's context ends
  // sooner), and how long a stream may send nothing.
  std::chrono::milliseconds callTimeout = std::chrono::seconds(15);
  std::chrono::milliseconds stallLimit = kStreamStallLimit;
};

Result<std::shared_ptr<TSyncClient>> OpenTSyncClient(const std::string& target,
                                                     const ChannelOptions& options = {});

}  // namespace orvane::sync
