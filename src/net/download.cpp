#include "net/download.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "net/part_fetch.hpp"
#include "net/sha1.hpp"
#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// Large reads keep hashing at the speed of the digest, not of the calls.
constexpr std::size_t kHashRead = 256 * 1024;

// Hash buffers wait in one shared stack between files. A thread_local of
// this size would be cleared for every thread the process starts, whether it
// hashes or not, and one with a destructor breaks on mingw-w64, which runs
// it on storage it has already freed when a thread ends.
class HashBuffers {
 public:
  static HashBuffers& Shared() {
    // Never destroyed, as files may still be hashed while the process ends.
    static HashBuffers* buffers = new HashBuffers();
    return *buffers;
  }
  std::unique_ptr<char[]> Take() {
    std::lock_guard lock(mu_);
    if (spare_.empty()) return std::make_unique_for_overwrite<char[]>(kHashRead);
    auto buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }
  void Give(std::unique_ptr<char[]> buffer) {
    std::lock_guard lock(mu_);
    spare_.push_back(std::move(buffer));
  }

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<char[]>> spare_;  // at most one per thread hashing at once
};

// One buffer for as long as a file is hashed.
class HashBuffer {
 public:
  HashBuffer() : bytes_(HashBuffers::Shared().Take()) {}
  ~HashBuffer() { HashBuffers::Shared().Give(std::move(bytes_)); }
  HashBuffer(const HashBuffer&) = delete;
  HashBuffer& operator=(const HashBuffer&) = delete;
  char* data() { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
};

// Read-ahead advice pays only for files larger than one read.
constexpr std::int64_t kAdviseFrom = static_cast<std::int64_t>(kHashRead);

// A kept metadata file as a whole, to hash and decode.
Result<std::string> readWhole(const platform::PathBeneath& file) {
  auto opened = platform::File::Open(file.path, platform::File::Access::Read);
  if (!opened) return Fail("unable to open cache file");
  std::string content;
  for (;;) {
    const std::size_t had = content.size();
    content.resize(had + kHashRead);
    auto got = opened->Read(std::span<char>(content.data() + had, kHashRead));
    if (!got) return Fail(Wrap(got.error(), "unable to deserialzie cache: {}", got.error()));
    content.resize(had + *got);
    if (*got == 0) break;
  }
  if (auto closed = opened->Close(); !closed) log::Error("{}", closed.error());
  return content;
}

Sha1Digest digestOf(std::string_view content) {
  Sha1Hasher hasher;
  hasher.Update(content);
  return hasher.Finish();
}

}  // namespace

Result<HashedFile> HashFile(const std::string& path) {
  auto file = platform::File::Open(path, platform::File::Access::Read);
  if (!file) return Fail(file.error());
  HashedFile hashed;
  // Taken before reading: a change while hashing shows as a new stamp.
  auto stamp = file->Stamp();
  if (!stamp) return Fail(stamp.error());
  hashed.stamp = *stamp;
  if (hashed.stamp.size > kAdviseFrom) file->AdviseSequentialRead();
  Sha1Hasher hasher;
  HashBuffer held;
  char* buffer = held.data();
  for (;;) {
    auto got = file->Read(std::span<char>(buffer, kHashRead));
    if (!got) return Fail(got.error());
    if (*got == 0) break;
    hasher.Update(std::string_view(buffer, *got));
    hashed.bytes += static_cast<std::int64_t>(*got);
  }
  if (auto closed = file->Close(); !closed) log::Info("unable to close file: {}", closed.error());
  hashed.digest = hasher.Finish();
  return hashed;
}

bool IsZero(const Sha1Digest& digest) {
  return std::all_of(digest.begin(), digest.end(), [](std::uint8_t b) { return b == 0; });
}

Result<Sha1Digest> FileSha1(const std::string& path) {
  auto hashed = HashFile(path);
  if (!hashed) return Fail(hashed.error());
  return hashed->digest;
}

bool FileHolds(const std::string& path, const Sha1Digest& sha1) {
  auto digest = FileSha1(path);
  if (!digest) {
    // A file that is not there yet is the normal case of a first install.
    std::error_code ec;
    // A failed existence check is logged as well, because absence is then not established. The
    // answer is false in each case, so an unreadable file is treated as one that does not match.
    if (std::filesystem::exists(path, ec) || ec)
      log::Error("unable to read file: {}", digest.error());
    return false;
  }
  return *digest == sha1;
}

Result<> Refetch(const Context& ctx, const std::string& url, const platform::PathBeneath& file,
                 const Sha1Digest& sha1, std::int64_t size, const Downloader& downloader) {
  auto done = FetchVerified(ctx, url, file, sha1, size, downloader);
  if (done) return {};
  // Content that never matched its digest is not left under the file's name.
  if (auto removed = platform::RemoveBeneath(file.root, file.path);
      !removed && !removed.error().Is<platform::NotFound>())
    log::Error("unable to remove {}: {}", file.path.string(), removed.error());
  return Fail(Wrap(done.error(), "unable to download {}: {}", url, done.error()));
}

Result<> DownloadWithValidation(const Context& ctx, const std::string& url,
                                const platform::PathBeneath& file, JsonTarget cache,
                                const Downloader& downloader, const Sha1Digest& sha1) {
  const std::string path = file.path.string();
  if (IsZero(sha1)) {
    log::Warning("SHA1 is empty. Skipping");
    return {};
  }

  // The file is read once: its digest and what it decodes to come from the
  // same bytes.
  auto content = cache ? readWhole(file) : Result<std::string>(Fail("not read"));
  if (content ? digestOf(*content) != sha1 : !FileHolds(path, sha1)) {
    if (auto done = Refetch(ctx, url, file, sha1, 0, downloader); !done) return done;
    if (cache) content = readWhole(file);
  }

  if (!cache) return {};
  if (!content) return Fail(content.error());
  if (auto decoded = cache.Decode(std::string_view(*content)); !decoded)
    return Fail(Wrap(decoded.error(), "unable to deserialzie cache: {}", decoded.error()));
  return {};
}

}  // namespace orvane::net
