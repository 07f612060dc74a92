// Measures applying a launcher update to a large executable: the patch comes
// through the same stream reader as from the sync service (64 KiB chunks),
// then the checksum and the swap. Run by bench/update/run.sh.
//
//   update_apply_bench prepare <dir> <megabytes>   old, new and patch (by bsdiff) in <dir>
//   update_apply_bench apply <dir>                 applies <dir>/patch to a copy of <dir>/old
//   update_apply_bench patch <dir>                 only the patch, in memory
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/process.hpp"
#include "sync/stream_reader.hpp"
#include "sync/update/applier.hpp"
#include "sync/update/bspatch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvane;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before bsdiff or readAll opens it.
void writeAll(const fs::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// On Linux ru_maxrss is in KiB and is the highest value since the process began; it does not fall
// when memory is released.
long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Real machine code and data: the system's shared libraries, one after
// another, until the size is reached.
std::string executableLike(std::size_t size) {
  std::vector<fs::path> libs;
  for (const auto& e : fs::directory_iterator("/usr/lib/x86_64-linux-gnu")) {
    if (e.is_regular_file() && e.path().extension() == ".so") libs.push_back(e.path());
  }
  // directory_iterator gives no fixed order; sorting makes the same set of libraries yield the
  // same bytes on every run, so timings can be compared.
  std::sort(libs.begin(), libs.end());
  std::string out;
  for (const auto& lib : libs) {
    if (out.size() >= size) break;
    out += readAll(lib);
  }
  // Cuts the last library at the exact size, or fills up with zero bytes when the libraries
  // together fall short.
  out.resize(size);
  return out;
}

// A rebuild: addresses shifted all over, some code inserted, some removed.
std::string rebuilt(std::string data) {
  // The fixed seed repeats the same edits on each run.
  std::mt19937 rng(86);
  // Each step is 1000 to 7999 bytes, so about one byte in 4500 changes: some 23,000 in a file of
  // 100 MiB.
  for (std::size_t at = 512; at + 4 < data.size(); at += 1000 + rng() % 7000) {
    data[at] = static_cast<char>(data[at] + 16);
  }
  // Asks for 600 KiB more than the data and keeps only that tail, so the inserted code is the
  // stretch of libraries that follows the original data, not a repeat of its start.
  data.insert(data.size() / 3,
              executableLike(600 * 1024 + data.size()).substr(data.size(), 600 * 1024));
  // The position uses the size after the insertion; the rebuild ends up 400 KiB larger than the
  // old file.
  data.erase(2 * data.size() / 3, 200 * 1024);
  return data;
}

// Cuts the whole patch into chunks up front, so that during the timed part Recv only moves one
// out. A patch of 150 KiB in chunks of 64 KiB gives 64, 64 and 22.
class ChunkStream final : public sync::FileDataStream {
 public:
  ChunkStream(const std::string& data, std::size_t chunk) {
    for (std::size_t i = 0; i < data.size(); i += chunk) chunks_.push_back(data.substr(i, chunk));
  }
  Result<std::optional<pb::FileData>> Recv() override {
    // An empty optional inside a successful result marks the end of the stream, as distinct from
    // an error.
    if (chunks_.empty()) return std::optional<pb::FileData>();
    pb::FileData d;
    d.set_buff(std::move(chunks_.front()));
    chunks_.pop_front();
    return std::optional<pb::FileData>(std::move(d));
  }

 private:
  std::deque<std::string> chunks_;
};

int prepare(const fs::path& dir, std::size_t megabytes) {
  fs::create_directories(dir);
  const std::string old = executableLike(megabytes << 20);
  const std::string newer = rebuilt(old);
  writeAll(dir / "old", old);
  writeAll(dir / "new", newer);
  // apply reads this digest back as the expected checksum, so it is taken from the new file, which
  // the patched result has to match.
  writeAll(dir / "sha256", sync::update::Sha256(std::span(
                               reinterpret_cast<const std::uint8_t*>(newer.data()), newer.size())));
  const auto start = std::chrono::steady_clock::now();
  auto status = platform::RunProcess(
      {"/usr/bin/bsdiff",
       {(dir / "old").string(), (dir / "new").string(), (dir / "patch").string()},
       {}});
  if (!status || *status != 0) {
    std::fprintf(stderr, "bsdiff failed\n");
    return 1;
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("old %zu bytes, new %zu bytes, patch %ju bytes (bsdiff %.1f s)\n", old.size(),
              newer.size(), static_cast<std::uintmax_t>(fs::file_size(dir / "patch")), took);
  return 0;
}

int apply(const fs::path& dir) {
  const fs::path target = dir / "launcher";
  // Works on a copy because the update replaces its target; old stays intact and apply can be
  // repeated.
  fs::copy_file(dir / "old", target, fs::copy_options::overwrite_existing);
  const std::string expected = readAll(dir / "sha256");
  ChunkStream stream(readAll(dir / "patch"), 64 * 1024);
  sync::StreamReader reader(stream);
  sync::update::ByteReader patch = sync::update::ReaderOf(reader);
  // Taken after the patch is loaded, so the copy held by the stream counts in both figures, and
  // the difference is what applying adds to the peak.
  const long before = peakRssKiB();

  const auto start = std::chrono::steady_clock::now();
  auto applied = sync::update::ApplyUpdate(
      patch, {target, expected, platform::PlatformTraits::Linux(), sync::update::FileOps::Real()});
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!applied) {
    std::fprintf(stderr, "apply failed: %s\n", applied.error().Message().c_str());
    return 1;
  }
  std::printf("update applied to %ju bytes in %.3f s; peak RSS %.1f MB (%.1f MB before applying)\n",
              static_cast<std::uintmax_t>(fs::file_size(target)), took, peakRssKiB() / 1024.0,
              before / 1024.0);
  return 0;
}

// The patch alone, in memory: the rest of an update is hashing and the file system.
int patchOnly(const fs::path& dir) {
  // Loaded before the clock starts, so the time leaves out the disk reads. The span below views
  // this string, which must stay alive until ApplyPatch returns.
  const std::string old = readAll(dir / "old");
  ChunkStream stream(readAll(dir / "patch"), 64 * 1024);
  sync::StreamReader reader(stream);
  sync::update::ByteReader patch = sync::update::ReaderOf(reader);
  const auto start = std::chrono::steady_clock::now();
  auto out = sync::update::ApplyPatch(
      std::span(reinterpret_cast<const std::uint8_t*>(old.data()), old.size()), patch);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!out) {
    std::fprintf(stderr, "patch failed: %s\n", out.error().Message().c_str());
    return 1;
  }
  std::printf("patch alone: %zu bytes in %.3f s\n", out->size(), took);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "prepare") == 0) {
    return prepare(argv[2], std::stoul(argv[3]));
  }
  if (argc >= 3 && std::strcmp(argv[1], "apply") == 0) return apply(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "patch") == 0) return patchOnly(argv[2]);
  std::fprintf(stderr, "usage: %s prepare <dir> <megabytes> | apply <dir>\n", argv[0]);
  return 2;
}
