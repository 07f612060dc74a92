/*
 * Serves the demo world's game files from memory through three HTTP servers on the loopback host.
 * Start reads the input files, binds the servers, builds every table with the ports now known, and
 * then lets each server answer from its table. A request passes the shared fault plan first, if
 * there is one, and then gets its file, a byte range of it or a 404. The order bind, build, set
 * faults, serve matters, because the generated files contain the servers' addresses and the
 * handlers read the table and the plan without a lock.
 */
#include "game/game_host.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "faults/http_faults.hpp"
#include "game/content.hpp"
#include "game/forge_content.hpp"
#include "game/runtime_index.hpp"
#include "util/log.hpp"
#include "world.hpp"

namespace orvane::devworld {

namespace {

// More than the launcher opens at once (its widest parallel download).
constexpr std::size_t kServerThreads = 40;

Result<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read {}", path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A strong validator of `body`: equal bodies, equal tags.
std::string etagOf(const std::string& body) {
  // The tag is 16 hex digits of the hash, a dash and the size, inside the quotes that HTTP asks
  // for, so a 5-byte body's tag ends in -5.
  return fmt::format("\"{:016x}-{}\"", std::hash<std::string>{}(body), body.size());
}

// One HTTP server answering GET requests from a fixed table of files.
class TableServer {
 public:
  explicit TableServer(std::string name) : name_(std::move(name)) {}
  void SetFaults(std::shared_ptr<FaultPlan> faults) { faults_ = std::move(faults); }
  // Stop joins the thread here, because destroying a std::thread that is still joinable ends the
  // process.
  ~TableServer() { Stop(); }

  // Binds first, so the generated files can name the real port.
  Result<int> Bind(int port) {
    // Port 0 takes a port the system picks, and the caller learns it from the result. A given port
    // that is already taken is an error and not a reason to try another.
    if (port == 0) {
      port = server_.bind_to_any_port(kHost);
      if (port < 0) return Fail("{}: cannot bind a port on {}", name_, kHost);
    } else if (!server_.bind_to_port(kHost, port)) {
      return Fail("{}: cannot bind {}:{}", name_, kHost, port);
    }
    port_ = port;
    return port;
  }

  // Needs a successful Bind before it. The table and the handler are in place before the thread
  // starts, and the table doesn't change afterwards, so the worker threads can read it without a
  // lock.
  void Serve(FileTable files) {
    files_ = std::move(files);
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = files_.find(req.path);
      // A validator for every file, so that a client can resume a fetch.
      if (it != files_.end()) res.set_header("ETag", etagOf(it->second.body));
      // The plan is asked before the lookup's result is used, so a fault can also hit a path that
      // has no file; such an answer works with the "not found" placeholder as its file.
      if (faults_) {
        if (auto fault = faults_->TakeHttp(req.path)) {
          static const ServedFile none{"not found\n", "text/plain"};
          const ServedFile& file = it == files_.end() ? none : it->second;
          AnswerWithFault(*fault, file.body, file.contentType, req, res, faults_);
          return;
        }
      }
      if (it == files_.end()) {
        log::Debug("[{}] 404 {}", name_, req.path);
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
      }
      // The full body is set and the status left open even for a range request: the library cuts
      // out the range and answers 206 by itself, or 200 when there is none.
      res.set_content(it->second.body, it->second.contentType.c_str());
      if (req.ranges.empty()) {
        log::Trace("[{}] 200 {}", name_, req.path);
        return;
      }
      // The library serves the range; If-Range with another validator asks
      // for the whole file instead.
      const std::string ifRange = req.get_header_value("If-Range");
      if (!ifRange.empty() && ifRange != etagOf(it->second.body)) {
        // The library decides between 200 and 206 after this handler by looking at the request's
        // ranges, so emptying them makes it send the whole body. The request arrives as const,
        // hence the cast.
        const_cast<httplib::Request&>(req).ranges.clear();
        log::Info("[{}] 200 {} (If-Range {} is out of date)", name_, req.path, ifRange);
        return;
      }
      log::Info("[{}] 206 {} Range: {}", name_, req.path, req.get_header_value("Range"));
    });
    // A kept-alive connection holds its thread for up to 5 s after its last
    // request: with fewer threads than the launcher's parallel connections,
    // the rest wait that long for an answer.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // The socket already listens since Bind: early requests wait in its backlog.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the accept loop runs would be lost: wait for it (bounded).
    for (int i = 0; i < 10000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The fault plan is released first, since the join waits for handlers that are still running. A
  // second call, or one without Serve before it, finds no joinable thread and skips the join.
  void Stop() {
    if (faults_) faults_->Release();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int Port() const { return port_; }
  const FileTable& Files() const { return files_; }

 private:
  std::string name_;
  std::shared_ptr<FaultPlan> faults_;
  FileTable files_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace

struct GameHost::Impl {
  TableServer meta{"game-meta"};
  TableServer fabric{"fabric"};
  TableServer statics{"static"};
  std::string runtimeSha256;
  std::size_t assetObjects = 0;
};

// The ports stay 0, the Windows archive path stays empty and no fault plan is set; callers change
// these fields before Start.
GameHostOptions DefaultGameHostOptions() {
  GameHostOptions o;
  o.clientJarPath = ORVANE_DEMO_CLIENT_JAR;
  o.loaderJarPath = ORVANE_DEMO_LOADER_JAR;
  o.runtimeZipPath = ORVANE_DEMO_RUNTIME_ZIP;
  o.forgeStandinDir = ORVANE_DEMO_FORGE_STANDIN_DIR;
  o.runtimeArchiveName = platform::PlatformTraits::Current().runtimeArchive;
  o.runtimePlatform = platform::PlatformTraits::Current().javaRuntimePlatform;
  return o;
}

GameHost::GameHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GameHost::~GameHost() {
  Stop();
}

void GameHost::Stop() {
  impl_->meta.Stop();
  impl_->fabric.Stop();
  impl_->statics.Stop();
}

// Reads every input before it binds a port, so a missing file fails early. Any later error returns
// through the destructor of impl, which stops the servers.
Result<std::unique_ptr<GameHost>> GameHost::Start(const GameHostOptions& options) {
  auto client = readWhole(options.clientJarPath);
  if (!client) return Fail(client.error());
  auto loader = readWhole(options.loaderJarPath);
  if (!loader) return Fail(loader.error());
  auto runtime = readWhole(options.runtimeZipPath);
  if (!runtime) return Fail(runtime.error());
  auto forge = ReadForgeStandinFiles(options.forgeStandinDir);
  if (!forge) return Fail(forge.error());
  std::string windowsRuntime;
  if (!options.windowsRuntimeZipPath.empty()) {
    auto read = readWhole(options.windowsRuntimeZipPath);
    if (!read) return Fail(read.error());
    windowsRuntime = std::move(*read);
  }

  auto impl = std::make_unique<Impl>();
  auto mp = impl->meta.Bind(options.metaPort);
  if (!mp) return Fail(mp.error());
  auto fp = impl->fabric.Bind(options.fabricPort);
  if (!fp) return Fail(fp.error());
  auto sp = impl->statics.Bind(options.staticPort);
  if (!sp) return Fail(sp.error());

  // The forgeStandin field points to the local variable, which outlives this call; the two jars
  // are moved, as nothing below needs them.
  auto content = BuildGameContent({.metaBase = BaseURL(*mp),
                                   .fabricBase = BaseURL(*fp),
                                   .clientJar = std::move(*client),
                                   .loaderJar = std::move(*loader),
                                   .forgeStandin = &*forge});
  if (!content) return Fail(content.error());
  impl->assetObjects = content->assetObjects;
  // The digest is taken while the archive is still here, before its bytes move into the static
  // table.
  impl->runtimeSha256 = Sha256Hex(*runtime);
  // The images hold views of the archives, not copies, so both strings must stay unchanged until
  // RuntimeIndexFiles has returned.
  std::vector<RuntimeImage> images{{options.runtimePlatform, *runtime}};
  if (!windowsRuntime.empty()) images.push_back({"windows-x64", windowsRuntime});
  auto statics = RuntimeIndexFiles(images, BaseURL(*sp));
  if (!statics) return Fail(statics.error());
  (*statics)["/" + options.runtimeArchiveName] = ServedFile{std::move(*runtime), "application/zip"};

  // All three hosts share one plan, and it must be set before Serve, because handlers read the
  // pointer without a lock.
  impl->meta.SetFaults(options.faults);
  impl->fabric.SetFaults(options.faults);
  impl->statics.SetFaults(options.faults);
  impl->meta.Serve(std::move(content->meta));
  impl->fabric.Serve(std::move(content->fabric));
  impl->statics.Serve(std::move(*statics));
  return std::unique_ptr<GameHost>(new GameHost(std::move(impl)));
}

std::string GameHost::MetaBase() const {
  return BaseURL(impl_->meta.Port());
}
std::string GameHost::FabricBase() const {
  return BaseURL(impl_->fabric.Port());
}
std::string GameHost::ForgeMavenBase() const {
  return FabricBase() + kForgeMavenPath;
}
std::string GameHost::NeoForgeMavenBase() const {
  return FabricBase() + kNeoForgeMavenPath;
}
std::string GameHost::StaticBase() const {
  return BaseURL(impl_->statics.Port());
}
std::string GameHost::RuntimeSha256() const {
  return impl_->runtimeSha256;
}
std::size_t GameHost::AssetObjects() const {
  return impl_->assetObjects;
}
// The reference points into the server's own table, so it must not be used after the GameHost is
// gone.
const FileTable& GameHost::MetaFiles() const {
  return impl_->meta.Files();
}
const FileTable& GameHost::FabricFiles() const {
  return impl_->fabric.Files();
}

// Libraries and assets lie under the metadata host and the Maven repositories under the Fabric
// host, so three ports cover all these addresses.
meta::MetaSettings GameHost::Settings() const {
  meta::MetaSettings s;
  s.manifestBase = MetaBase();
  s.librariesBase = MetaBase() + "/libraries/";
  s.assetsBase = MetaBase() + "/assets/";
  s.fabricMavenBase = FabricBase() + "/maven/";
  s.fabricMetaHost = FabricBase();
  s.forgeMavenBase = ForgeMavenBase();
  s.neoforgeMavenBase = NeoForgeMavenBase();
  s.runtime.staticHostBase = StaticBase();
  s.runtime.archiveSha256 = RuntimeSha256();
  s.runtime.manifestURL = StaticBase() + demo::kRuntimeIndexPath;
  return s;
}

}  // namespace orvane::devworld
