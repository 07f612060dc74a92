/*
 * Checks a runtime archive's SHA-256 and unpacks the ZIP into a folder. UnpackArchive does not
 * look at the digest itself, so a caller that wants it checked has to run CheckArchiveDigest
 * first. Unpacking goes through the entries twice: the first loop vets each name and writes
 * nothing, the second creates folders and files in archive order. A failure in the second loop
 * stops there and leaves what was already written in the target folder.
 */
#include "game/runtime/unpack.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "game/meta/paths.hpp"
#include "platform/file_system.hpp"
#include "util/ascii.hpp"
#include "util/log.hpp"

namespace orvane::runtime {

namespace {

// Discarding closes the handle without writing changes back, which fits an archive opened only for
// reading, and it covers each early return.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

Result<std::string> fileSha256Hex(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("open {}: {}", path, std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 16);
  // The file is hashed in 64 KB pieces, so an archive of any size needs only this buffer in
  // memory.
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno before the message is built.
      const int code = errno;
      ::close(fd);
      return Fail("read {}: {}", path, std::strerror(code));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  std::string hex;
  // Two digits per byte keep leading zeros: 0x0a becomes "0a", so the 32 bytes of a SHA-256 give
  // 64 digits.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// The permission bits an entry records: Unix modes from the external
// attributes; for archives made elsewhere, read-only or read-write.
mode_t entryMode(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // Without readable attributes the file is still unpacked, as plain read-write.
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return 0666;
  if (opsys == ZIP_OPSYS_UNIX) {
    // Unix archives hold st_mode in the upper 16 bits. Attributes 0x81ED0000 shift to 0x81ED,
    // octal 100755, and the mask leaves 0755, dropping the file type and the setuid, setgid and
    // sticky bits. A result of 0 falls through to the read-only flag.
    const mode_t mode = (attributes >> 16) & 0777;
    if (mode != 0) return mode;
  }
  constexpr zip_uint32_t kMsdosReadOnly = 0x01;
  return (attributes & kMsdosReadOnly) ? 0444 : 0666;
}

Result<> extractFile(zip_t* z, zip_uint64_t index, const std::string& name,
                     const std::string& target, const std::string& logTarget) {
  // Archives need not list a folder before the files in it, or at all, so each file makes its own
  // parent.
  const auto parent = std::filesystem::path(target).parent_path().string();
  if (auto made = platform::MakeDirs(parent); !made)
    return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));

  zip_file_t* entry = zip_fopen_index(z, index, 0);
  if (entry == nullptr)
    return Fail(Wrap(Error(zip_error_strerror(zip_get_error(z))),
                     "unable to open file {} from zip: {}", name,
                     zip_error_strerror(zip_get_error(z))));
  auto closeEntry = [&] {
    if (zip_fclose(entry) != 0) log::Error("close {}: zip entry error", name);
  };

  log::Info("OPEN: {}", logTarget);
  // The mode applies only when open creates the file, and the process's umask still narrows it; a
  // file that already exists is emptied and keeps its own mode.
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, entryMode(z, index));
  if (fd < 0) {
    // The message is built before the entry is closed, since closing could change errno.
    Error cause = Errorf("open {}: {}", target, std::strerror(errno));
    closeEntry();
    return Fail(Wrap(cause, "unablr to create file to write: {}", cause));
  }
  Result<> copied;
  std::vector<char> buffer(1 << 16);
  // `copied` carries the outcome: a failed write leaves only the inner loop, and this condition
  // then ends the outer one, so both files are still closed below.
  while (copied) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      Error cause(fmt::format("read {}: {}", name, zip_error_strerror(zip_file_get_error(entry))));
      copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
      break;
    }
    if (n == 0) break;
    // write may take fewer bytes than offered, so the rest is offered again from `done` until the
    // whole block is out.
    for (zip_int64_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        Error cause = Errorf("write {}: {}", target, std::strerror(errno));
        copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
        break;
      }
      done += w;
    }
  }
  if (::close(fd) != 0) log::Error("close {}: {}", target, std::strerror(errno));
  closeEntry();
  return copied;
}

}  // namespace

Result<> CheckArchiveDigest(const std::string& path, std::string_view expectedHex) {
  // An unset digest is an error before the file is even opened, so a missing setting cannot turn
  // the check off.
  if (expectedHex.empty()) return Fail("no expected SHA-256 is set for the runtime archive");
  auto actual = fileSha256Hex(path);
  if (!actual) return Fail(actual.error());
  // The computed text is already in lower case, so only the expected one needs folding.
  if (*actual != AsciiLower(expectedHex))
    return Fail("runtime archive has SHA-256 {}, expected {}", *actual, AsciiLower(expectedHex));
  return {};
}

Result<> UnpackArchive(const std::string& path, const std::string& target,
                       const std::string& logRoot) {
  int code = 0;
  ZipPtr z(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!z) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to `error`, so the cause is built before zip_error_fini releases it.
    Error cause(zip_error_strerror(&error));
    zip_error_fini(&error);
    return Fail(Wrap(cause, "unable to create gzip stream: {}", cause));
  }

  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names come back without any character set conversion, so the bytes vetted here are the
    // ones the path is built from later.
    const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    std::string name = raw ? raw : "";
    // Only the view loses its trailing slashes: a folder entry "bin/" is vetted as "bin".
    std::string_view rel = name;
    while (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
    if (!platform::IsContainedRelativePath(rel)) {
      Error cause = Errorf("entry {:?} would land outside {}", name, logRoot);
      return Fail(Wrap(cause, "unable to create gzip stream: {}", cause));
    }
    // Stored with its slash, which is how the second loop tells folders from files. One name is
    // pushed per index, so names[i] stays matched to entry i.
    names.push_back(std::move(name));
  }

  for (zip_int64_t i = 0; i < count; ++i) {
    const auto& name = names[static_cast<std::size_t>(i)];
    const auto path = meta::JoinPath({target, name});
    if (name.back() == '/') {
      if (auto made = platform::MakeDirs(path); !made)
        return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));
      continue;
    }
    auto file = extractFile(z.get(), static_cast<zip_uint64_t>(i), name, path,
                            meta::JoinPath({logRoot, name}));
    if (!file) return Fail(Wrap(file.error(), "unable to extract file: {}", file.error()));
  }
  return {};
}

}  // namespace orvane::runtime
