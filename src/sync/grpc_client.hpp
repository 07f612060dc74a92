// The real TSyncClient: gRPC over one plaintext HTTP/2 channel.
//
// Start-up makes one with NewTSyncClient(target) (target "host:29145"); making
// it does not connect, the channel connects on first use. The same client
// serves every task at once. The channel closes when the last reference to the
// client goes away, so "closing" at shut-down is dropping the client.
//
// The channel reconnects quickly: its back-off between connection attempts is
// capped at one second, and a call that finds the service unreachable asks the
// channel to connect again, so a selector opened once the service is back up
// succeeds even when the channel was created while it was down.
#pragma once

#include <grpcpp/channel.h>

#include <memory>
#include <string>

#include "sync/client.hpp"

namespace orvane::sync {

Result<std::shared_ptr<TSyncClient>> NewTSyncClient(const std::string& target);

// A client over a channel made elsewhere (tests, in-process servers).
std::shared_ptr<TSyncClient> NewTSyncClient(std::shared_ptr<grpc::Channel> channel);

}  // namespace orvane::sync
