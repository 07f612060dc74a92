/*
 * Runs scripted gRPC services on the loopback address for the sync tests. A download looks up its
 * uri, optionally waits for other calls to arrive, then sends its chunks and ends with the
 * scripted status. Handlers run on gRPC's threads, so the counters are atomic and the arrivals are
 * guarded by a mutex.
 */
#include "test_server.hpp"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/loopback_socket.hpp"

namespace orvane::sync::test {

grpc::Status ScriptedService::ListModpacks(grpc::ServerContext*, const pb::ModpackFilters*,
                                           pb::ModpackList* out) {
  *out = modpacks;
  return grpc::Status::OK;
}

grpc::Status ScriptedService::DownloadFile(grpc::ServerContext* ctx, const pb::FileID* in,
                                           grpc::ServerWriter<pb::FileData>* out) {
  // Read without a lock, so a test must finish changing the table before calls arrive.
  auto it = files.find(in->uri());
  if (it == files.end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no " + in->uri());
  struct DecrementOnExit {
    std::atomic<int>& n;
    ~DecrementOnExit() { --n; }
  } left{running};
  const int now = ++running;
  // Raises the maximum without a lock: a failed exchange reloads `most`, and the loop ends once
  // `now` is no longer larger.
  for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
  }
  if (gather > 0) {
    std::unique_lock lock(mu_);
    // Never reset: with gather at 20, the twentieth arrival frees all, and later calls pass at
    // once.
    ++arrived_;
    cv_.notify_all();
    cv_.wait_for(lock, std::chrono::minutes(1), [&] { return arrived_ >= gather; });
  }
  for (const auto& chunk : it->second.chunks) {
    pb::FileData d;
    d.set_buff(chunk);
    if (!out->Write(d)) return grpc::Status::CANCELLED;
  }
  if (it->second.hang) {
    for (int i = 0; i < 6000 && !ctx->IsCancelled(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ctx->IsCancelled()) ++cancelledCalls;
    return grpc::Status::CANCELLED;
  }
  return it->second.end;
}

TestServer::TestServer(grpc::Service* service, int port) {
  grpc::ServerBuilder builder;
  // With port reuse on, a second server could share a taken port instead of failing.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(),
                           &port_);
  builder.RegisterService(service);
  server_ = builder.BuildAndStart();
  if (!server_ || port_ == 0) throw std::runtime_error("test server did not start");
}

TestServer::~TestServer() {
  // Calls still running after two seconds are cancelled, which also ends a hanging download.
  server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
  server_->Wait();
}

int ClosedPort() {
  auto port = platform::FreeLoopbackPort();
  if (!port) throw std::runtime_error("cannot find a free port: " + port.error().Message());
  return *port;
}

}  // namespace orvane::sync::test
