// gRPC servers for the sync tests: a scripted TSync service and a runner that
// serves any service on 127.0.0.1.
#pragma once

#include <grpcpp/server.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sync/tsync_pb.hpp"

namespace orvane::sync::test {

// Serves files from a table: each uri's chunks, then OK or the given status.
// A uri marked `hang` sends its chunks and then waits until the call is
// cancelled (at most a minute).
class ScriptedService final : public pb::TSync::Service {
 public:
  struct File {
    std::vector<std::string> chunks;
    grpc::Status end = grpc::Status::OK;
    bool hang = false;
  };
  std::map<std::string, File> files;
  pb::ModpackList modpacks;
  std::atomic<int> cancelledCalls{0};
  // When set, each DownloadFile waits (at most a minute) until this many are
  // running at once before it sends anything.
  int gather = 0;
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};

  grpc::Status ListModpacks(grpc::ServerContext*, const pb::ModpackFilters*,
                            pb::ModpackList* out) override;
  grpc::Status DownloadFile(grpc::ServerContext* ctx, const pb::FileID* in,
                            grpc::ServerWriter<pb::FileData>* out) override;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int arrived_ = 0;
};

class TestServer {
 public:
  // Serves `service` on 127.0.0.1:port (0: any free port).
  explicit TestServer(grpc::Service* service, int port = 0);
  ~TestServer();

  int Port() const { return port_; }
  std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  std::unique_ptr<grpc::Server> server_;
};

// A loopback port that nothing listens on (free when this returns).
int ClosedPort();

}  // namespace orvane::sync::test
