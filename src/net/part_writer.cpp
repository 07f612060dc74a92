/*
 * Keeps a file, a running SHA-1 and a byte count in step while a fetch writes. A writer starts at
 * count zero, either on an emptied file or on one whose content the caller must then keep or
 * restart before writing. Bytes go to the descriptor first and enter the hash and the count only
 * once they are all written. Syncing needs the open descriptor, so it comes before closing, while
 * the digest can still be taken afterwards.
 */
#include "net/part_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

constexpr mode_t kFileMode = 0666;
constexpr std::size_t kReadBlock = 256 * 1024;

Result<int> openPart(const std::string& path, int flags) {
  // O_NOFOLLOW makes open fail with ELOOP on a link, which the branch below relies on.
  flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, kFileMode);
  // A link at a part's name is never the launcher's: it goes, its target stays,
  // or the file could never be fetched again.
  if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), flags, kFileMode);
  // With O_CREAT, ENOENT points to a missing folder, so folders are made only when needed and the
  // open is tried once more.
  if (fd < 0 && errno == ENOENT) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (auto made = platform::MakeDirs(parent); !made)
      return Fail(Wrap(made.error(), "unable to create dir for {} path: {}", path, made.error()));
    fd = ::open(path.c_str(), flags, kFileMode);
  }
  if (fd < 0) {
    const Error cause = platform::SystemError("open", path, errno);
    return Fail(Wrap(cause, "unable to create file {}: {}", path, cause));
  }
  return fd;
}

}  // namespace

Result<PartWriter> PartWriter::Open(const std::string& path, std::int64_t limit) {
  auto fd = openPart(path, 0);
  if (!fd) return Fail(fd.error());
  return PartWriter(*fd, path, limit);
}

Result<PartWriter> PartWriter::Create(const std::string& path, std::int64_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    log::Info("{} is already exists. overriding", path);
  } else if (errno != ENOENT) {
    // A missing file or folder is fine here, as openPart makes both; other stat errors end the
    // call.
    const Error cause = platform::SystemError("stat", path, errno);
    return Fail(Wrap(cause, "unable to stat {} path: {}", path, cause));
  }
  auto fd = openPart(path, O_TRUNC);
  if (!fd) return Fail(fd.error());
  return PartWriter(*fd, path, limit);
}

PartWriter::PartWriter(int fd, std::string path, std::int64_t limit)
    : fd_(fd), path_(std::move(path)), limit_(limit) {}

// The source gives up its descriptor, or its destructor would close the file under the new owner.
PartWriter::PartWriter(PartWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      limit_(other.limit_),
      hasher_(std::move(other.hasher_)),
      size_(other.size_),
      overflowed_(other.overflowed_) {}

PartWriter::~PartWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::int64_t> PartWriter::StoredSize() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail(platform::SystemError("stat", path_, errno));
  return static_cast<std::int64_t>(st.st_size);
}

// Works on a local hasher and sets the members last, so a false return leaves hash and count as
// they were. A file shorter than `length` gives a read of 0 and so false.
bool PartWriter::KeepFirst(std::int64_t length) {
  Sha1Hasher kept;
  std::string block(kReadBlock, '\0');
  std::int64_t at = 0;
  while (at < length) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - at, static_cast<std::int64_t>(block.size())));
    const ssize_t n = ::pread(fd_, block.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    kept.Update(std::string_view(block.data(), static_cast<std::size_t>(n)));
    at += n;
  }
  // pread does not move the file position, so it is set here for the next write to land after the
  // kept bytes.
  if (::lseek(fd_, length, SEEK_SET) != length) return false;
  hasher_ = std::move(kept);
  size_ = length;
  return true;
}

Result<> PartWriter::Restart() {
  // Truncating leaves the position where it was; without the seek the next write would leave a gap
  // of zeros before it.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    return Fail(platform::SystemError("truncate", path_, errno));
  hasher_.Reset();
  size_ = 0;
  return {};
}

Result<> PartWriter::Write(std::string_view bytes) {
  // The whole piece is refused before a byte is written: with limit 100 and 90 bytes held, a piece
  // of 20 fails and the count stays 90.
  if (limit_ > 0 && size_ + static_cast<std::int64_t>(bytes.size()) > limit_) {
    overflowed_ = true;
    return Fail("more than the expected {} bytes", limit_);
  }
  // write may take only part of the bytes, so the loop goes on with the rest.
  for (std::string_view rest = bytes; !rest.empty();) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(platform::SystemError("write", path_, errno));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  hasher_.Update(bytes);
  size_ += static_cast<std::int64_t>(bytes.size());
  return {};
}

Result<> PartWriter::Sync() {
  if (::fsync(fd_) != 0) return Fail(platform::SystemError("sync", path_, errno));
  return {};
}

void PartWriter::Close() {
  if (fd_ < 0) return;
  if (::close(fd_) != 0) log::Info("unable to close fp for {}", path_);
  // Cleared even when close failed, so neither a second Close nor the destructor closes the number
  // again.
  fd_ = -1;
}

void PartWriter::Discard() {
  Close();
  ::unlink(path_.c_str());
}

Sha1Digest PartWriter::Digest() {
  return hasher_.Finish();
}

}  // namespace orvane::net
