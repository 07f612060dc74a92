// Drives the download scheduler the way a modpack preparation does, for the
// benchmark scripts:
//   orvane-netbench verify   <root> <list> [<index>] prepare every file (all present),
//                                                    trusting and then writing <index>
//   orvane-netbench hash2    <root> <list>           SHA-1 of every file on two plain
//                                                    threads, the floor for verify
//   orvane-netbench download <base-url> <dest> <list> prepare and fetch every file
//   orvane-netbench stat     <root> <list>           one stat of every file on one
//                                                    thread, the floor for re-verifying
// <list> holds one "<sha1-hex> <size> <relative path>" line per file.
// Prints the files left to fetch and the peak resident memory; exits 1 when
// anything was left undone.
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/download.hpp"
#include "net/scheduler.hpp"
#include "platform/file_stamp.hpp"
#include "util/log.hpp"

namespace {

using orvane::Context;
using orvane::net::Downloader;
using orvane::net::DownloadInfo;
using orvane::net::Sha1Digest;

struct Entry {
  Sha1Digest sha1{};
  std::int64_t size = 0;
  std::string path;
};

class Item : public DownloadInfo {
 public:
  Item(const Entry& e, std::string url) : e_(e), url_(std::move(url)) {}
  Downloader GetDownloader(const Context&) const override { return nullptr; }
  std::string FilePath() const override { return e_.path; }
  Sha1Digest FileSha1() const override { return e_.sha1; }
  std::int64_t FileSize() const override { return e_.size; }
  std::string FileURL() const override { return url_; }

 private:
  const Entry& e_;
  std::string url_;
};

std::vector<Entry> readList(const std::string& file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  std::string hex;
  Entry e;
  while (in >> hex >> e.size) {
    in.get();
    std::getline(in, e.path);
    for (std::size_t i = 0; i < 20; ++i)
      std::from_chars(hex.data() + i * 2, hex.data() + i * 2 + 2, e.sha1[i], 16);
    entries.push_back(e);
  }
  return entries;
}

// Every file's digest, compared with the list, on two threads taking turns.
int hashTwoThreads(const std::string& root, const std::vector<Entry>& entries) {
  std::atomic<std::size_t> next{0}, wrong{0};
  auto work = [&] {
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      auto digest = orvane::net::FileSha1(root + "/" + entries[i].path);
      if (!digest || *digest != entries[i].sha1) ++wrong;
    }
  };
  std::thread other(work);
  work();
  other.join();
  std::printf("files=%zu wrong=%zu\n", entries.size(), wrong.load());
  return wrong == 0 ? 0 : 1;
}

// Every file's size, compared with the list, without reading any.
int statAll(const std::string& root, const std::vector<Entry>& entries) {
  std::size_t wrong = 0;
  for (const auto& e : entries) {
    auto stamp = orvane::platform::StatFile(root + "/" + e.path);
    if (!stamp || stamp->size != e.size) ++wrong;
  }
  std::printf("files=%zu wrong=%zu\n", entries.size(), wrong);
  return wrong == 0 ? 0 : 1;
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "verify" && (argc == 4 || argc == 5)) ||
        ((mode == "hash2" || mode == "stat") && argc == 4) || (mode == "download" && argc == 5))) {
    std::cerr << "usage: orvane-netbench verify <root> <list> [<index>]\n"
                 "       orvane-netbench hash2 <root> <list>\n"
                 "       orvane-netbench download <base-url> <dest> <list>\n"
                 "       orvane-netbench stat <root> <list>\n";
    return 2;
  }
  if (mode == "hash2") return hashTwoThreads(argv[2], readList(argv[3]));
  if (mode == "stat") return statAll(argv[2], readList(argv[3]));
  // The launcher logs at trace level; so does the benchmark (to stderr).
  orvane::log::SetLevel(spdlog::level::trace);
  const bool download = mode == "download";
  const std::string base = download ? argv[2] : "";
  const std::string root = download ? argv[3] : argv[2];
  const auto entries = readList(download ? argv[4] : argv[3]);

  orvane::net::DownloadScheduler sch(Context::Background(), root);
  if (mode == "verify" && argc == 5) sch.UseIndex(argv[4], true);
  for (const auto& e : entries) {
    if (auto r = sch.Prepare(Item(e, base + "/" + e.path)); !r) {
      std::cerr << r.error().Message() << "\n";
      return 1;
    }
  }
  const auto prepared = sch.WaitPrepared();

  // A reader like the preparation's forwarder.
  orvane::Channel<orvane::net::Progress> progress(256);
  orvane::net::Progress last;
  std::size_t records = 0;
  std::thread reader([&] {
    while (auto p = progress.Recv()) {
      last = *p;
      ++records;
    }
  });
  sch.ListenProgress(progress);
  auto result = sch.DownloadAll(20);
  progress.Close();
  reader.join();

  std::printf(
      "files=%zu to_fetch=%zu hashed=%zu bytes=%lld progress_records=%zu last=%lld/%lld "
      "peak_rss_kib=%ld\n",
      entries.size(), prepared.Files, prepared.Hashed, static_cast<long long>(prepared.TotalBytes),
      records, static_cast<long long>(last.DownloadedBytes),
      static_cast<long long>(last.TotalBytes), peakKiB());
  if (!result) {
    std::cerr << result.error().Message() << "\n";
    return 1;
  }
  if (!download && prepared.Files != 0) return 1;
  return 0;
}
