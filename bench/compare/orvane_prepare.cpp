// Runs the launcher's preparation of a vanilla modpack once, against a local
// metadata host, for bench/compare/run.sh:
//   orvane-prepare <meta-base-url> <cache-dir> <version>
// The game root is <cache-dir>/OrvaneLauncher/minecraft, as for the launcher
// with XDG_CACHE_HOME pointing there. Libraries and asset objects come from
// <meta-base-url>/libraries/ and <meta-base-url>/assets/objects/.
// Prints the files fetched and the peak resident memory; exits 1 unless the
// preparation completed.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "game/prepare.hpp"
#include "util/log.hpp"

namespace {

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: orvane-prepare <meta-base-url> <cache-dir> <version>\n";
    return 2;
  }
  const std::string base = argv[1];
  const std::string cache = argv[2];
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // The launcher logs at trace level; so does the benchmark (to stderr).
  orvane::log::SetLevel(spdlog::level::trace);

  orvane::game::ModpackInfo modpack;
  modpack.Id = "bench";
  modpack.Kind = orvane::loader::LoaderKind::Vanilla;
  modpack.Versions.Minecraft = argv[3];
  orvane::game::Server server;
  server.Current = orvane::game::ServerInfo{modpack, {}, {}, {}};

  orvane::game::GameSettings settings;
  settings.meta.appFolder = "OrvaneLauncher";
  settings.meta.manifestBase = base;
  settings.meta.librariesBase = base + "/libraries/";
  settings.meta.assetsBase = base + "/assets/objects/";
  // The Java runtime is left out of what is measured: a community archive
  // stands in for it, which the game's start fetches, not the preparation.
  settings.meta.runtime.staticHostBase = base;
  settings.meta.runtime.archiveSha256 = std::string(64, '0');

  std::size_t records = 0;
  orvane::net::Progress last;
  bool completed = false;
  std::string failure;
  auto sink = [&](orvane::game::PrepareReport report) {
    if (auto* p = std::get_if<orvane::net::Progress>(&report)) {
      ++records;
      last = *p;
    } else if (std::holds_alternative<orvane::game::Completed>(report)) {
      completed = true;
    } else if (auto* e = std::get_if<orvane::Error>(&report)) {
      failure = e->Message();
    }
    return true;
  };
  const auto gameDir = std::filesystem::path(cache) / "OrvaneLauncher/instances/bench";
  orvane::game::FullPrepare(server, orvane::Context::Background(), nullptr, sink, gameDir,
                            settings);

  std::printf("fetched=%zu bytes=%lld/%lld completed=%d peak_rss_kib=%ld\n", records,
              static_cast<long long>(last.DownloadedBytes), static_cast<long long>(last.TotalBytes),
              completed ? 1 : 0, peakKiB());
  if (!completed) {
    std::cerr << "preparation failed: " << failure << "\n";
    return 1;
  }
  return 0;
}
