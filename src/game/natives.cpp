/*
 * Copies native libraries out of a zip archive with libzip and tells whether some are absent on
 * disk. UnpackNatives calls DecompressAll and logs the outcome; DecompressAll walks the entries in
 * index order and has extract write those NativeFileName accepts. NativesMissing makes the same
 * walk with the same name filter, so a change to the filter reaches both the writing and the
 * checking. No state is kept between calls.
 */
#include "game/natives.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "game/meta/paths.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

// Each extension keeps its leading dot because NativeFileName compares it with the text from the
// last dot onwards.
constexpr std::array<std::string_view, 3> kNativeExtensions = {".dll", ".so", ".dylib"};

struct ZipCloser {
  void operator()(zip_t* z) const {
    // A failed zip_close leaves the archive allocated, so zip_discard has to free it. The message
    // is read first, because it belongs to the archive being freed.
    if (zip_close(z) != 0) {
      log::Error("{}", zip_strerror(z));
      zip_discard(z);
    }
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// When zip_open fails there is no archive to ask for a message, so the text is made from the
// returned code through a temporary zip_error_t. That one is released only after its text has been
// copied into the cause.
Result<ZipPtr> openZip(const std::string& archive) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error cause = Errorf("open {}: {}", archive, zip_error_strerror(&error));
    zip_error_fini(&error);
    return Fail(Wrap(cause, "unable to open zip file: {}", cause));
  }
  return ZipPtr(z);
}

Result<> extract(zip_t* z, zip_uint64_t index, const std::string& name, const std::string& target) {
  zip_file_t* entry = zip_fopen_index(z, index, 0);
  if (entry == nullptr) {
    Error cause(zip_strerror(z));
    return Fail(Wrap(cause, "unable to open file {} from zip: {}", name, cause));
  }
  // Must run on every path once the entry is open. zip_fclose frees the entry and returns the
  // error code itself, so the text is built from that code; a failure here is logged and does not
  // change the result of the copy.
  auto closeEntry = [&] {
    if (const int rc = zip_fclose(entry); rc != 0) {
      zip_error_t error;
      zip_error_init_with_code(&error, rc);
      log::Error("{}", zip_error_strerror(&error));
      zip_error_fini(&error);
    }
  };

  const std::string path = meta::JoinPath({target, name});
  // O_TRUNC matters when a file of that name exists: a shorter new library would otherwise keep
  // the tail of the old one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Error cause = Errorf("open {}: {}", path, std::strerror(errno));
    closeEntry();
    return Fail(Wrap(cause, "unablr to create file to write: {}", cause));
  }

  Result<> copied;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      Error cause(zip_file_strerror(entry));
      copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
      break;
    }
    if (n == 0) break;
    const char* at = buffer.data();
    zip_int64_t left = n;
    // write may take fewer bytes than offered. With 65536 bytes read and 40000 written, the next
    // turn offers the remaining 25536 from 40000 bytes further on. A call interrupted by a signal
    // is simply repeated.
    while (left > 0) {
      const ssize_t w = ::write(fd, at, static_cast<std::size_t>(left));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write that returns 0 sets no errno, so EIO stands in for it; treating 0 as a failure
        // also keeps this loop from spinning without progress.
        Error cause = Errorf("write {}: {}", path, std::strerror(w < 0 ? errno : EIO));
        copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
        break;
      }
      at += w;
      left -= w;
    }
    // The break after a failed write leaves only the inner loop; this one stops the reading, so
    // the descriptor and the entry still get closed below.
    if (!copied) break;
  }
  if (::close(fd) != 0) log::Error("close {}: {}", path, std::strerror(errno));
  closeEntry();
  return copied;
}

}  // namespace

// For example "windows/x64/lwjgl.dll" gives "lwjgl.dll", while "libfoo.so.1" gives an empty name,
// because only the text after the last dot counts as the extension. Dropping the folders also
// means two entries with the same base name share one file on disk, the later one replacing the
// earlier.
std::string NativeFileName(std::string_view entryName) {
  const auto slash = entryName.find_last_of("/\\");
  const std::string_view base =
      slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
  if (!platform::IsPlainName(base)) return {};  // a drive or stream name on some systems
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = base.substr(dot);
  for (auto known : kNativeExtensions) {
    if (extension == known) return std::string(base);
  }
  return {};
}

Result<> DecompressAll(const std::string& archive, const std::string& target) {
  if (auto made = platform::MakeDirs(target); !made)
    return Fail(Wrap(made.error(), "unable to create dirs: {}", made.error()));
  auto z = openZip(archive);
  if (!z) return Fail(z.error());

  const zip_int64_t count = zip_get_num_entries(z->get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z->get(), static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    const std::string_view entryName(raw);
    if (entryName.empty() || entryName.back() == '/') continue;  // a folder
    const std::string name = NativeFileName(entryName);
    if (name.empty()) continue;
    // The first failure ends the walk, and libraries already written stay in the target.
    if (auto done = extract(z->get(), static_cast<zip_uint64_t>(i), name, target); !done)
      return done;
  }
  return {};
}

bool NativesMissing(const std::string& archive, const std::string& target) {
  int code = 0;
  zip_t* raw = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (raw == nullptr) return true;
  // Ownership starts only after the null check, and from here each return closes the archive.
  ZipPtr z(raw);
  const zip_int64_t count = zip_get_num_entries(raw, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(raw, static_cast<zip_uint64_t>(i), 0);
    if (entry == nullptr) return true;
    const std::string_view entryName(entry);
    if (entryName.empty() || entryName.back() == '/') continue;
    const std::string name = NativeFileName(entryName);
    if (name.empty()) continue;
    struct stat st {};
    // Only the presence of the name is tested, not size or content. An archive without native
    // libraries never gets here and so yields false.
    if (::stat(meta::JoinPath({target, name}).c_str(), &st) != 0) return true;
  }
  return false;
}

Result<> UnpackNatives(const std::string& archive, const std::string& nativesDir) {
  auto done = DecompressAll(archive, nativesDir);
  if (!done) {
    log::Error("[AM] Decompressing Failed: {}; {}", archive, done.error());
    return done;
  }
  log::Info("[AM] Extracted: {}", archive);
  return done;
}

}  // namespace orvane::game
