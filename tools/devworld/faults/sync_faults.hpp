// Streams a sync-service file with an injected fault instead of whole.
#pragma once

#include <grpcpp/server_context.h>
#include <grpcpp/support/sync_stream.h>

#include <string>

#include "faults/fault_plan.hpp"
#include "sync/tsync_pb.hpp"

namespace orvane::devworld {

// Sends the first half of `content` as one chunk, then fails the stream
// (ErrorMidFile) or waits until the call is cancelled or the plan released
// (Hold).
grpc::Status StreamWithFault(SyncFault fault, const std::string& content, grpc::ServerContext* ctx,
                             grpc::ServerWriter<pb::FileData>* out, FaultPlan& plan);

}  // namespace orvane::devworld
