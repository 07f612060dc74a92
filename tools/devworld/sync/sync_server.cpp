/*
 * Serves modpacks and launcher updates over gRPC. SyncServer::Start loads the catalogue and the
 * releases once, moves them into a SyncService, and builds a server that calls its handlers.
 * Modpack metadata, player lists and patches are answered from memory, while manifests and file
 * contents are read from disk on each call, so a changed mod file shows without a restart but a
 * new modpack does not. Stop, which the destructor also calls, ends the server before the service
 * goes away.
 */
#include "sync/sync_server.hpp"

#include <fmt/format.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "faults/sync_faults.hpp"
#include "sync/catalogue.hpp"
#include "sync/releases.hpp"
#include "sync/tsync_pb.hpp"
#include "sync/version.hpp"
#include "util/log.hpp"

namespace orvane::devworld {

namespace {

// gRPC may run these handlers on several threads at once. They take no lock around the catalogue
// and releases because no handler modifies them.
class SyncService final : public pb::TSync::Service {
 public:
  // The chunk size is raised to at least 1. With 0, DownloadFile would read nothing and report
  // success, and the loop in GetUpdate would never advance.
  SyncService(Catalogue catalogue, Releases releases, std::size_t chunkSize,
              std::shared_ptr<FaultPlan> faults)
      : catalogue_(std::move(catalogue)),
        releases_(std::move(releases)),
        chunkSize_(std::max<std::size_t>(chunkSize, 1)),
        faults_(std::move(faults)) {}

  grpc::Status ListModpacks(grpc::ServerContext*, const pb::ModpackFilters*,
                            pb::ModpackList* out) override {
    // This is the only handler that asks for the service-down fault; the others keep answering.
    if (faults_ && faults_->TakeSyncDown())
      return grpc::Status(grpc::StatusCode::UNAVAILABLE, "injected fault: service down");
    for (const auto& m : catalogue_.modpacks) *out->add_modpacks() = m.meta;
    return grpc::Status::OK;
  }

  grpc::Status GetManifest(grpc::ServerContext*, const pb::ModpackID* in,
                           pb::Manifest* out) override {
    const auto* pack = catalogue_.Find(in->id());
    if (!pack) return notFound(in->id());
    auto manifest = BuildManifest(*pack);
    // The modpack exists but its files could not be read, hence INTERNAL and not NOT_FOUND.
    if (!manifest) return grpc::Status(grpc::StatusCode::INTERNAL, manifest.error().Message());
    *out = std::move(*manifest);
    return grpc::Status::OK;
  }

  grpc::Status DownloadFile(grpc::ServerContext* ctx, const pb::FileID* in,
                            grpc::ServerWriter<pb::FileData>* out) override {
    const auto* pack = catalogue_.Find(in->modpack());
    if (!pack) return notFound(in->modpack());
    // Only files the manifest lists are served; nothing outside files/.
    const auto files = ListFiles(*pack);
    // The uri has to equal a listed one character for character before it is joined to the folder
    // path, so "../modpacks.json" is answered with NOT_FOUND.
    if (std::find(files.begin(), files.end(), in->uri()) == files.end()) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND,
                          fmt::format("no file {:?} in modpack {}", in->uri(), in->modpack()));
    }
    std::ifstream file(pack->files / in->uri(), std::ios::binary);
    if (!file) return grpc::Status(grpc::StatusCode::INTERNAL, "unable to open " + in->uri());
    if (faults_) {
      // Asked only once the file is known and open, so a request refused earlier does not reach
      // the fault plan. Without a fault nothing has been read yet, and the loop below starts at
      // the first byte.
      if (auto fault = faults_->TakeSync(in->uri())) {
        std::string content{std::istreambuf_iterator<char>(file), {}};
        return StreamWithFault(*fault, content, ctx, out, *faults_);
      }
    }
    std::vector<char> buf(chunkSize_);
    for (;;) {
      if (ctx->IsCancelled()) return grpc::Status::CANCELLED;
      // The last read usually comes up short and sets failbit, so gcount decides, not the stream
      // state. With 65536-byte chunks a file of 150000 bytes goes out as 65536, 65536 and 18928
      // bytes, and the next read returns 0. An empty file sends no message and ends with OK.
      file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const auto n = file.gcount();
      if (n <= 0) break;
      pb::FileData chunk;
      chunk.set_buff(buf.data(), static_cast<std::size_t>(n));
      // Write returns false once the stream is broken, for example when the client has gone.
      if (!out->Write(chunk)) return grpc::Status::CANCELLED;
    }
    // Reaching the end sets only eofbit and failbit; badbit means a real read error, which must
    // not pass for a complete file.
    if (file.bad()) return grpc::Status(grpc::StatusCode::INTERNAL, "unable to read " + in->uri());
    return grpc::Status::OK;
  }

  // An update is offered when the platform's newest release is newer than
  // the asking launcher.
  grpc::Status HasUpdate(grpc::ServerContext*, const pb::HasUpdateRequest* in,
                         pb::HasUpdateResponse* out) override {
    const Release* release = releases_.Newest(in->platform());
    // The comparison is strict: with 1.3.0 as newest, a launcher at 1.2.0 is offered it, and one
    // at 1.3.0 is told there is no update.
    if (release == nullptr || !sync::Less(in->version(), release->version)) {
      out->set_has_update(false);
      return grpc::Status::OK;
    }
    out->set_has_update(true);
    *out->mutable_last_version() = release->version;
    out->set_last_sha256(release->sha256);
    out->set_last_signature(release->signature);
    return grpc::Status::OK;
  }

  // Streams the bsdiff patch from the asking version to the newest release.
  grpc::Status GetUpdate(grpc::ServerContext* ctx, const pb::GetUpdateRequest* in,
                         grpc::ServerWriter<pb::FileData>* out) override {
    const Release* release = releases_.Newest(in->platform());
    if (release == nullptr) {
      return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "no update available");
    }
    // The caller repeats the version and hash that HasUpdate gave it. If the server has since
    // restarted with another newest release, the request is refused instead of streaming a patch
    // to a different executable.
    if (sync::VerString(in->to()) != sync::VerString(release->version) ||
        in->sha256() != release->sha256) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND,
                          fmt::format("no release {} with that sha256", sync::VerString(in->to())));
    }
    // There is no patch from the newest version to itself, so that request ends here as well.
    auto patch = release->patches.find(sync::VerString(in->from()));
    if (patch == release->patches.end()) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND,
                          fmt::format("no patch from {}", sync::VerString(in->from())));
    }
    const std::string& bytes = patch->second;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunkSize_) {
      if (ctx->IsCancelled()) return grpc::Status::CANCELLED;
      pb::FileData chunk;
      // substr stops at the end of the string, so 150 bytes in chunks of 64 go out as 64, 64 and
      // 22.
      chunk.set_buff(bytes.substr(pos, chunkSize_));
      if (!out->Write(chunk)) return grpc::Status::CANCELLED;
    }
    return grpc::Status::OK;
  }

  grpc::Status ListPlayers(grpc::ServerContext*, const pb::ModpackID* in,
                           pb::ListPlayersResponse* out) override {
    const auto* pack = catalogue_.Find(in->id());
    if (!pack) return notFound(in->id());
    // Both values were fixed when the catalogue was loaded.
    out->set_online(pack->online);
    for (const auto& p : pack->players) out->add_players(p);
    return grpc::Status::OK;
  }

 private:
  static grpc::Status notFound(const std::string& id) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, fmt::format("no modpack {:?}", id));
  }

  Catalogue catalogue_;
  Releases releases_;
  std::size_t chunkSize_;
  // Null when no faults are to be injected, so handlers test it before use.
  std::shared_ptr<FaultPlan> faults_;
};

Result<std::string> readPem(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("unable to open {}", path.string());
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

Result<std::shared_ptr<grpc::ServerCredentials>> credentials(const SyncOptions& options) {
  // Plaintext needs both paths empty. With only one set, opening the other fails, so half a TLS
  // setup is an error and not a silent fallback to plaintext.
  if (options.tlsCert.empty() && options.tlsKey.empty()) return grpc::InsecureServerCredentials();
  auto cert = readPem(options.tlsCert);
  if (!cert) return Fail(cert.error());
  auto key = readPem(options.tlsKey);
  if (!key) return Fail(key.error());
  grpc::SslServerCredentialsOptions ssl;
  // The pair takes the private key first, then the certificate chain.
  ssl.pem_key_cert_pairs.push_back({*key, *cert});
  return grpc::SslServerCredentials(ssl);
}

}  // namespace

// The gRPC server keeps a raw pointer to the service, so service is declared before server:
// members are destroyed in reverse order, and the server goes first.
struct SyncServer::Impl {
  std::string host;
  int port = 0;
  std::unique_ptr<SyncService> service;
  std::unique_ptr<grpc::Server> server;
  bool stopped = false;
};

SyncServer::SyncServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SyncServer::~SyncServer() {
  Stop();
}

Result<std::unique_ptr<SyncServer>> SyncServer::Start(const SyncOptions& options) {
  auto catalogue = LoadCatalogue(options.root);
  if (!catalogue) return Fail(Wrap(catalogue.error(), "sync service: {}", catalogue.error()));
  Releases releases;
  // Without a folder, releases stays empty and HasUpdate answers that there is none.
  if (!options.releases.empty()) {
    auto loaded = LoadReleases(options.releases);
    if (!loaded) return Fail(Wrap(loaded.error(), "sync service: {}", loaded.error()));
    releases = std::move(*loaded);
  }
  auto creds = credentials(options);
  if (!creds) return Fail(Wrap(creds.error(), "sync service: {}", creds.error()));
  auto impl = std::make_unique<Impl>();
  impl->host = options.host;
  impl->service = std::make_unique<SyncService>(std::move(*catalogue), std::move(releases),
                                                options.chunkSize, options.faults);

  const std::string address = fmt::format("{}:{}", options.host, options.port);
  grpc::ServerBuilder builder;
  // One server per port: a second demo world must fail, not share the port.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // The builder stores this pointer and writes the bound port through it in BuildAndStart, so impl
  // must stay at one address until then. The port remains 0 if binding fails.
  builder.AddListeningPort(address, *creds, &impl->port);
  builder.RegisterService(impl->service.get());
  impl->server = builder.BuildAndStart();
  if (!impl->server || impl->port == 0) {
    return Fail("sync service: unable to listen on {}", address);
  }
  log::Info("sync service listening on {}:{}{}", impl->host, impl->port,
            options.tlsCert.empty() ? "" : " (TLS)");
  return std::unique_ptr<SyncServer>(new SyncServer(std::move(impl)));
}

int SyncServer::Port() const {
  return impl_->port;
}

std::string SyncServer::Target() const {
  return fmt::format("{}:{}", impl_->host, impl_->port);
}

void SyncServer::Stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  // Running calls get one second to finish and are then cancelled, which the streaming loops
  // notice through IsCancelled or a failed Write. Wait returns after the handlers are done, so the
  // service can then be destroyed.
  impl_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
  impl_->server->Wait();
}

}  // namespace orvane::devworld
