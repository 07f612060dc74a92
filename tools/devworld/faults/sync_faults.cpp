/*
 * Sends half of a file and then either breaks the stream or holds it open, so that the client is
 * left with an incomplete file.
 */
#include "faults/sync_faults.hpp"

namespace orvane::devworld {

grpc::Status StreamWithFault(SyncFault fault, const std::string& content, grpc::ServerContext* ctx,
                             grpc::ServerWriter<pb::FileData>* out, FaultPlan& plan) {
  pb::FileData chunk;
  chunk.set_buff(content.substr(0, content.size() / 2));
  // A failed Write means the stream is already gone, so no fault is played.
  if (!out->Write(chunk)) return grpc::Status::CANCELLED;
  if (fault == SyncFault::ErrorMidFile)
    return grpc::Status(grpc::StatusCode::INTERNAL, "injected fault: stream broken mid-file");
  plan.NoteHeld();
  while (!ctx->IsCancelled() && !plan.Released()) plan.Pause(std::chrono::milliseconds(20));
  return grpc::Status::CANCELLED;
}

}  // namespace orvane::devworld
