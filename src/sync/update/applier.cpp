#include "sync/update/applier.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "sync/update/bspatch.hpp"
#include "util/log.hpp"

namespace orvane::sync::update {

namespace fs = std::filesystem;

namespace {

Error osError(const char* op, const fs::path& path, int err) {
  return Errorf("{} {}: {}", op, path.string(), std::strerror(err));
}

Result<std::vector<std::uint8_t>> readWhole(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(osError("open", path, errno));
  std::vector<std::uint8_t> data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return Fail(osError("read", path, err));
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return data;
}

// Created or truncated with mode 0755. The mode is set again on the open file
// because a stale new file keeps its old mode through O_TRUNC (and the umask
// narrows a created one); the data reaches the disk before the swap.
Result<> writeNew(const fs::path& path, std::span<const std::uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return Fail(osError("open", path, errno));
  auto fail = [&](const char* op) {
    const int err = errno;
    ::close(fd);
    return Fail(osError(op, path, err));
  };
  if (::fchmod(fd, 0755) != 0) return fail("chmod");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("sync");
  if (::close(fd) != 0) return Fail(osError("close", path, errno));
  return {};
}

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

FileOps FileOps::Real() {
  FileOps ops;
  ops.rename = [](const fs::path& from, const fs::path& to) -> Result<> {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return Fail("rename {} {}: {}", from.string(), to.string(), ec.message());
    return {};
  };
  ops.remove = [](const fs::path& path) -> Result<> {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) return Fail("remove {}: {}", path.string(), ec.message());
    return {};
  };
  ops.hide = [](const fs::path& path) -> Result<> {
#ifdef _WIN32
    if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)) {
      return Fail("hide {}: error {}", path.string(), GetLastError());
    }
#else
    (void)path;  // the leading full stop hides it already
#endif
    return {};
  };
  return ops;
}

fs::path NewPath(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".new");
}

fs::path OldPath(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".old");
}

std::string Sha256(std::span<const std::uint8_t> data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), len);
}

Result<> ApplyUpdate(ByteReader& patch, const ApplyOptions& options) {
  const fs::path& target = options.target;
  std::vector<std::uint8_t> content;
  {
    auto old = readWhole(target);
    if (!old) return Fail(old.error());
    auto patched = ApplyPatch(*old, patch);
    if (!patched) return Fail(patched.error());
    content = std::move(*patched);
  }  // the old content is released before the new one is written

  const std::string digest = Sha256(content);
  if (digest != options.checksum) {
    return Fail(Errorf("Updated file has wrong checksum. Expected: {}, got: {}",
                       hex(options.checksum), hex(digest))
                    .With(ChecksumMismatch{}));
  }

  const fs::path newPath = NewPath(target);
  const fs::path oldPath = OldPath(target);
  if (auto written = writeNew(newPath, content); !written) return Fail(written.error());
  (void)options.ops.remove(oldPath);  // left over from an earlier update
  if (auto moved = options.ops.rename(target, oldPath); !moved) return Fail(moved.error());
  if (auto placed = options.ops.rename(newPath, target); !placed) {
    auto restored = options.ops.rename(oldPath, target);
    if (restored) return Fail(placed.error());
    return Fail(Error::Wrapping(placed.error(), placed.error().Message())
                    .With(RollbackFailed{restored.error()}));
  }
  if (auto removed = options.ops.remove(oldPath); !removed) {
    // A running executable cannot be removed on Windows: hide it until the
    // next update removes it.
    if (options.traits.hideOldExecutable) {
      (void)options.ops.hide(oldPath);
    } else {
      log::Warning("unable to remove the replaced executable: {}", removed.error());
    }
  }
  return {};
}

}  // namespace orvane::sync::update
