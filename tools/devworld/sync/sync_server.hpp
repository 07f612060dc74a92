// The demo world's sync service: a real gRPC server of the six TSync methods
// over a catalogue folder (catalogue.hpp) and, when given, a folder of launcher
// releases (releases.hpp), bound to the loopback address; TLS when given a
// certificate and its key.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "faults/fault_plan.hpp"
#include "util/error.hpp"
#include "world.hpp"

namespace orvane::devworld {

struct SyncOptions {
  std::filesystem::path root;  // the catalogue folder
  std::string host = kHost;
  int port = 0;                       // 0: a free port chosen by the system
  std::size_t chunkSize = 64 * 1024;  // bytes per DownloadFile and GetUpdate message
  std::filesystem::path releases;     // launcher releases (releases.hpp); empty: no updates
  std::shared_ptr<FaultPlan> faults;  // when set, asked before each file is streamed
  // PEM files of the server's certificate (its chain) and private key; both
  // empty: plaintext.
  std::filesystem::path tlsCert, tlsKey;
};

class SyncServer {
 public:
  static Result<std::unique_ptr<SyncServer>> Start(const SyncOptions& options);
  ~SyncServer();  // stops
  SyncServer(const SyncServer&) = delete;
  SyncServer& operator=(const SyncServer&) = delete;

  int Port() const;
  std::string Target() const;  // "host:port"
  // Stops accepting calls and ends the running ones.
  void Stop();

  struct Impl;

 private:
  explicit SyncServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::devworld
