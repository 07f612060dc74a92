/*
 * Hashes files and keeps downloads in step with their SHA-1. HashFile does the reading, and
 * FileSha1 and FileHolds reduce its result to a digest and to a yes or no. DownloadWithValidation
 * asks FileHolds first, goes to the network through Refetch only on a mismatch, and then decodes
 * the file if the caller wants its content.
 */
#include "net/download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "net/part_fetch.hpp"
#include "net/sha1.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// Large reads keep hashing at the speed of the digest, not of the calls.
constexpr std::size_t kHashRead = 256 * 1024;

// Each thread keeps one buffer until it ends, so hashing many small files does not allocate each
// time and threads do not share it.
char* hashBuffer() {
  thread_local std::unique_ptr<char[]> buffer(new char[kHashRead]);
  return buffer.get();
}

// Read-ahead advice pays only for files larger than one read.
constexpr std::int64_t kAdviseFrom = static_cast<std::int64_t>(kHashRead);

}  // namespace

Result<HashedFile> HashFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    Error error = platform::SystemError("open", path, code);
    // ENOTDIR means that a part of the path is not a folder, so the file cannot exist either. The
    // NotFound mark lets callers tell absence from other failures.
    if (code == ENOENT || code == ENOTDIR)
      return Fail(Wrap(error, "{}", error).With(platform::NotFound{}));
    return Fail(std::move(error));
  }
  const auto closeFile = [&] {
    if (::close(fd) != 0)
      log::Info("unable to close file: {}", platform::SystemError("close", path, errno));
  };
  HashedFile hashed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Error error = platform::SystemError("stat", path, errno);
    closeFile();
    return Fail(std::move(error));
  }
  // Taken before reading: a change while hashing shows as a new stamp.
  hashed.stamp = platform::StampOf(st);
#ifdef POSIX_FADV_SEQUENTIAL
  // A file of exactly 262144 bytes fits one read and gets no advice; one byte more does.
  if (hashed.stamp.size > kAdviseFrom) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  Sha1Hasher hasher;
  char* buffer = hashBuffer();
  for (;;) {
    const ssize_t got = ::read(fd, buffer, kHashRead);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Error error = platform::SystemError("read", path, errno);
      closeFile();
      return Fail(std::move(error));
    }
    if (got == 0) break;
    hasher.Update(std::string_view(buffer, static_cast<std::size_t>(got)));
    // Counts what was really read, which can differ from the stamp's size if the file changes
    // meanwhile.
    hashed.bytes += got;
  }
  closeFile();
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

// On failure whatever lies at `path` is removed, including a file that was there before the call.
// The removal finding nothing is not an error.
Result<> Refetch(const Context& ctx, const std::string& url, const std::string& path,
                 const Sha1Digest& sha1, std::int64_t size, const Downloader& downloader) {
  auto done = FetchVerified(ctx, url, path, sha1, size, downloader);
  if (done) return {};
  // Content that never matched its digest is not left under the file's name.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    log::Error("unable to remove {}: {}", path, platform::SystemError("remove", path, errno));
  return Fail(Wrap(done.error(), "unable to download {}: {}", url, done.error()));
}

Result<> DownloadWithValidation(const Context& ctx, const std::string& url, const std::string& path,
                                JsonTarget cache, const Downloader& downloader,
                                const Sha1Digest& sha1) {
  // Without a digest nothing is fetched and `cache` is not decoded, yet the result is success, so
  // success alone does not prove that the file exists.
  if (IsZero(sha1)) {
    log::Warning("SHA1 is empty. Skipping");
    return {};
  }

  // A file that already matches costs one hash and no request.
  if (!FileHolds(path, sha1)) {
    if (auto done = Refetch(ctx, url, path, sha1, 0, downloader); !done) return done;
  }

  // An empty target means the caller wants only the file on disk.
  if (!cache) return {};
  // The content is read back from disk, so a fresh download and a file kept from earlier are
  // decoded the same way.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Fail("unable to open cache file");
  std::string content;
  char block[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, got);
  // fread returns 0 both at the end and on an error. The flag has to be read before fclose ends
  // the stream, and errno before fclose can change it.
  const bool readFailed = std::ferror(file) != 0;
  const int readErrno = errno;
  if (std::fclose(file) != 0) log::Error("{}", platform::SystemError("close", path, errno));
  if (readFailed) {
    const Error cause = platform::SystemError("read", path, readErrno);
    return Fail(Wrap(cause, "unable to deserialzie cache: {}", cause));
  }
  std::istringstream stream(std::move(content));
  if (auto decoded = cache.Decode(stream); !decoded)
    return Fail(Wrap(decoded.error(), "unable to deserialzie cache: {}", decoded.error()));
  return {};
}

}  // namespace orvane::net
