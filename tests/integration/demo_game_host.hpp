// The demo world's game services (metadata with libraries and assets, Fabric
// with the Forge and NeoForge repositories, the static host with the Java
// runtime) served in-process on free ports from the devworld's own content,
// with a switch that makes one path answer 500 as a failing host would.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "game/content.hpp"
#include "game/forge_content.hpp"
#include "game/game_host.hpp"
#include "game/meta/settings.hpp"
#include "game/runtime_index.hpp"
#include "support/close_after_each_request.hpp"
#include "world.hpp"

namespace orvane::integration {

// Three servers share one request count and one set of failing paths. Each binds its port as it is
// constructed, before the constructor body runs, because the content built there has the servers'
// addresses written into it; serving starts only once all content is ready.
class DemoGameHost {
 public:
  DemoGameHost() {
    const auto options = devworld::DefaultGameHostOptions();
    auto forge = devworld::ReadForgeStandinFiles(options.forgeStandinDir);
    if (!forge) throw std::runtime_error(forge.error().Message());
    auto content = devworld::BuildGameContent({.metaBase = meta_.Base(),
                                               .fabricBase = fabric_.Base(),
                                               .clientJar = readWhole(options.clientJarPath),
                                               .loaderJar = readWhole(options.loaderJarPath),
                                               .forgeStandin = &*forge});
    if (!content) throw std::runtime_error(content.error().Message());
    const auto runtime = readWhole(options.runtimeZipPath);
    // Taken from the very bytes served below, so the digest in Settings() matches the archive.
    runtimeSha256_ = devworld::Sha256Hex(runtime);
    const devworld::RuntimeImage image{options.runtimePlatform, runtime};
    auto statics = devworld::RuntimeIndexFiles(std::span(&image, 1), statics_.Base());
    if (!statics) throw std::runtime_error(statics.error().Message());
    (*statics)["/" + options.runtimeArchiveName] = {runtime, "application/zip"};
    meta_.Serve(std::move(content->meta), this);
    fabric_.Serve(std::move(content->fabric), this);
    statics_.Serve(std::move(*statics), this);
  }

  // Points a launcher at the three servers. The Forge and NeoForge repositories lie under the
  // Fabric server, each below its own path.
  meta::MetaSettings Settings() const {
    meta::MetaSettings s;
    s.manifestBase = meta_.Base();
    s.librariesBase = meta_.Base() + "/libraries/";
    s.assetsBase = meta_.Base() + "/assets/";
    s.fabricMavenBase = fabric_.Base() + "/maven/";
    s.fabricMetaHost = fabric_.Base();
    s.forgeMavenBase = fabric_.Base() + demo::kForgeMavenPath;
    s.neoforgeMavenBase = fabric_.Base() + demo::kNeoForgeMavenPath;
    s.runtime.staticHostBase = statics_.Base();
    s.runtime.archiveSha256 = runtimeSha256_;
    s.runtime.manifestURL = statics_.Base() + demo::kRuntimeIndexPath;
    return s;
  }

  // Paths the metadata host serves, such as "/libraries/...".
  std::vector<std::string> MetaPaths() const { return meta_.Paths(); }
  // Matches the whole path, not a prefix, on whichever server is asked, and lasts until Recover().
  void FailWith500(const std::string& path) {
    std::lock_guard lock(mu_);
    failing_.insert(path);
  }
  void Recover() {
    std::lock_guard lock(mu_);
    failing_.clear();
  }
  // Requests so far whose path begins with `prefix`, on any of the hosts.
  int Hits(const std::string& prefix) {
    std::lock_guard lock(mu_);
    int n = 0;
    // Failed and unknown paths count too: two requests for /libraries/a and one for /libraries/b
    // make 3 for "/libraries/".
    for (const auto& [path, count] : hits_)
      if (path.starts_with(prefix)) n += count;
    return n;
  }

 private:
  static std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Counts the request; true when it is to fail.
  bool count(const std::string& path) {
    // Called from the servers' threads while the test reads or changes the same maps. The hit is
    // noted before the verdict, so a request answered 500 still shows in Hits().
    std::lock_guard lock(mu_);
    ++hits_[path];
    return failing_.contains(path);
  }

  class Host {
   public:
    Host() {
      orvane::test::CloseAfterEachRequest(server_);
      // Binding fixes the port, so Base() is valid before anything listens.
      port_ = server_.bind_to_any_port(devworld::kHost);
    }
    ~Host() {
      server_.stop();
      // There is no thread to join when the owner's constructor threw before Serve().
      if (thread_.joinable()) thread_.join();
    }
    std::string Base() const { return devworld::BaseURL(port_); }
    std::vector<std::string> Paths() const {
      std::vector<std::string> out;
      for (const auto& [path, file] : files_) out.push_back(path);
      return out;
    }
    void Serve(devworld::FileTable files, DemoGameHost* owner) {
      // Set before the thread starts and not changed afterwards, so the handler reads it without a
      // lock.
      files_ = std::move(files);
      // The handler keeps both pointers, so neither the host nor its owner may move or go away
      // while the server runs.
      server_.Get(R"(/.*)", [this, owner](const httplib::Request& req, httplib::Response& res) {
        if (owner->count(req.path)) {
          res.status = 500;
          res.set_content("internal error\n", "text/plain");
          return;
        }
        auto it = files_.find(req.path);
        if (it == files_.end()) {
          res.status = 404;
          res.set_content("not found\n", "text/plain");
          return;
        }
        res.set_content(it->second.body, it->second.contentType.c_str());
      });
      thread_ = std::thread([this] { server_.listen_after_bind(); });
      // Waits for the server to run before returning, so a test's first request finds it
      // listening; gives up after 10000 waits of a millisecond, about ten seconds.
      for (int i = 0; i < 10000 && !server_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

   private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    devworld::FileTable files_;
  };

  // Guards failing_ and hits_. The digest needs no lock, being written before any server starts.
  std::mutex mu_;
  std::set<std::string> failing_;
  std::map<std::string, int> hits_;
  std::string runtimeSha256_;
  Host meta_, fabric_, statics_;  // last: they stop before the rest goes
};

}  // namespace orvane::integration
