// The sync-service client as the launcher sees it: six operations, each taking
// a context, the request and call options, returning the answer or an error.
// Tests and callers substitute their own TSyncClient; OpenTSyncClient
// (grpc_client.hpp) makes the real one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sync/tsync_pb.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::sync {

// Fail fast (the default of a channel): a call fails at once while the channel
// is not ready. FailFast{false} waits for the channel instead.
struct FailFast {
  bool enabled = true;
  bool operator==(const FailFast&) const = default;
};

// Options of one call, handed to the channel unchanged.
using CallOption = std::variant<FailFast>;
using CallOptions = std::vector<CallOption>;

using Metadata = std::multimap<std::string, std::string>;

// A stream of file chunks: Recv yields the next chunk, std::nullopt once the
// service has ended the stream normally (and on every later call), or the
// stream's error status.
class FileDataStream {
 public:
  virtual ~FileDataStream() = default;
  virtual Result<std::optional<pb::FileData>> Recv() = 0;
};

// The handle of a server-streaming call. Used by one task at a time.
class FileDataClientStream : public FileDataStream {
 public:
  // The service's response header; waits for it when no chunk was read yet.
  virtual Result<Metadata> Header() { return Metadata{}; }
  // The service's trailer, complete once Recv has reported the end.
  virtual Metadata Trailer() const { return {}; }
  // The context the call was made with.
  virtual orvane::Context Context() const { return orvane::Context::Background(); }
};

using TSync_DownloadFileClient = FileDataClientStream;
using TSync_GetUpdateClient = FileDataClientStream;

class TSyncClient {
 public:
  virtual ~TSyncClient() = default;

  // "/pb.TSync/ListModpacks": every modpack, hidden ones included.
  virtual Result<pb::ModpackList> ListModpacks(const orvane::Context& ctx,
                                               const pb::ModpackFilters& in,
                                               const CallOptions& opts = {}) = 0;
  // "/pb.TSync/GetManifest": a modpack's meta and every file.
  virtual Result<pb::Manifest> GetManifest(const orvane::Context& ctx, const pb::ModpackID& in,
                                           const CallOptions& opts = {}) = 0;
  // "/pb.TSync/DownloadFile": the file's bytes in order, as chunks.
  virtual Result<std::unique_ptr<TSync_DownloadFileClient>> DownloadFile(
      const orvane::Context& ctx, const pb::FileID& in, const CallOptions& opts = {}) = 0;
  // "/pb.TSync/HasUpdate"
  virtual Result<pb::HasUpdateResponse> HasUpdate(const orvane::Context& ctx,
                                                  const pb::HasUpdateRequest& in,
                                                  const CallOptions& opts = {}) = 0;
  // "/pb.TSync/GetUpdate": a binary patch as chunks.
  virtual Result<std::unique_ptr<TSync_GetUpdateClient>> GetUpdate(
      const orvane::Context& ctx, const pb::GetUpdateRequest& in, const CallOptions& opts = {}) = 0;
  // "/pb.TSync/ListPlayers"
  virtual Result<pb::ListPlayersResponse> ListPlayers(const orvane::Context& ctx,
                                                      const pb::ModpackID& in,
                                                      const CallOptions& opts = {}) = 0;
};

}  // namespace orvane::sync
