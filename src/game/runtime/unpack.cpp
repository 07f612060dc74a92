/*
 * Checks a runtime archive's SHA-256 and unpacks a ZIP archive into a folder. The two entry points
 * are independent: UnpackArchive does not look at the digest, so a caller that wants it checked
 * must call CheckArchiveDigest first. Unpacking makes two passes over the entries, first judging
 * all names and then writing, so a refused name leaves the target untouched.
 */
#include "game/runtime/unpack.hpp"

#include <openssl/evp.h>
#include <zip.h>

#include <memory>
#include <vector>

#include "game/meta/paths.hpp"
#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "util/ascii.hpp"
#include "util/log.hpp"

namespace orvane::runtime {

namespace {

// Discarding closes the archive without trying to write changes back, which suits one opened
// read-only.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Hashes the file in pieces of 64 KiB, so memory use does not grow with the archive. The result is
// lower-case hexadecimal.
Result<std::string> fileSha256Hex(const std::string& path) {
  auto file = platform::File::Open(path, platform::File::Access::Read);
  if (!file) return Fail(file.error());
  file->AdviseSequentialRead();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    auto n = file->Read(buffer);
    if (!n) return Fail(n.error());
    if (*n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), *n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  std::string hex;
  // The padding to two digits matters: the byte 0x0a must give "0a", or the text would come out
  // shorter than 64 digits.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// The permission bits an entry records: Unix modes from the external
// attributes; for archives made elsewhere, read-only or read-write.
unsigned entryMode(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return 0666;
  if (opsys == ZIP_OPSYS_UNIX) {
    // Unix modes sit in the upper 16 bits. Attributes of 0x81ED0000 give 0x81ED, octal 100755, and
    // the mask keeps 0755, dropping the file type and the setuid, setgid and sticky bits. A mode
    // of 0 counts as not recorded and falls through to the read-only flag.
    const unsigned mode = (attributes >> 16) & 0777;
    if (mode != 0) return mode;
  }
  constexpr zip_uint32_t kMsdosReadOnly = 0x01;
  return (attributes & kMsdosReadOnly) ? 0444 : 0666;
}

Result<> extractFile(zip_t* z, zip_uint64_t index, const std::string& name, const std::string& root,
                     const std::string& logTarget) {
  const auto target = meta::JoinPath({root, name});
  const auto parent = std::filesystem::path(target).parent_path();
  if (auto made = platform::MakeDirsBeneath(root, parent); !made)
    return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));

  // The entry is opened before the target is truncated, so an entry that cannot be opened does not
  // empty an existing file.
  zip_file_t* entry = zip_fopen_index(z, index, 0);
  if (entry == nullptr)
    return Fail(Wrap(Error(zip_error_strerror(zip_get_error(z))),
                     "unable to open file {} from zip: {}", name,
                     zip_error_strerror(zip_get_error(z))));
  // Each return after this point must call it, since the entry is a plain handle that nothing
  // frees by itself.
  auto closeEntry = [&] {
    if (zip_fclose(entry) != 0) log::Error("close {}: zip entry error", name);
  };

  log::Info("OPEN: {}", logTarget);
  auto file = platform::File::OpenBeneath(root, target, platform::File::Access::Truncate,
                                          entryMode(z, index));
  if (!file) {
    closeEntry();
    return Fail(Wrap(file.error(), "unablr to create file to write: {}", file.error()));
  }
  // Starts out as success and turns into a failure on a read or write error, which also ends the
  // loop. Both handles are then closed before it is returned. A partly written file stays behind.
  Result<> copied;
  std::vector<char> buffer(1 << 16);
  while (copied) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      Error cause(fmt::format("read {}: {}", name, zip_error_strerror(zip_file_get_error(entry))));
      copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
      break;
    }
    if (n == 0) break;
    if (auto written = file->Write({buffer.data(), static_cast<std::size_t>(n)}); !written)
      copied = Fail(Wrap(written.error(), "unable to extract file: {}", written.error()));
  }
  if (auto closed = file->Close(); !closed) log::Error("{}", closed.error());
  closeEntry();
  return copied;
}

}  // namespace

Result<> CheckArchiveDigest(const std::string& path, std::string_view expectedHex) {
  // A missing digest is an error of its own, so an unset value cannot pass for a wish to skip the
  // check.
  if (expectedHex.empty()) return Fail("no expected SHA-256 is set for the runtime archive");
  auto actual = fileSha256Hex(path);
  if (!actual) return Fail(actual.error());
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
    // The message must be taken before zip_error_fini, which releases what `error` holds.
    Error cause(zip_error_strerror(&error));
    zip_error_fini(&error);
    return Fail(Wrap(cause, "unable to create gzip stream: {}", cause));
  }

  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    std::string name = raw ? raw : "";
    // Folder entries end in "/", so "bin/" is judged as "bin". The list keeps the full name,
    // because the second pass tells folders by that slash.
    std::string_view rel = name;
    while (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
    if (!platform::IsContainedRelativePath(rel)) {
      Error cause = Errorf("entry {:?} would land outside {}", name, logRoot);
      return Fail(Wrap(cause, "unable to create gzip stream: {}", cause));
    }
    names.push_back(std::move(name));
  }

  for (zip_int64_t i = 0; i < count; ++i) {
    // Names were pushed in entry order, so position i belongs to entry i.
    const auto& name = names[static_cast<std::size_t>(i)];
    if (name.back() == '/') {
      if (auto made = platform::MakeDirsBeneath(target, meta::JoinPath({target, name})); !made)
        return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));
      continue;
    }
    auto file = extractFile(z.get(), static_cast<zip_uint64_t>(i), name, target,
                            meta::JoinPath({logRoot, name}));
    // The first failure stops the work and leaves the entries already written in place.
    if (!file) return Fail(Wrap(file.error(), "unable to extract file: {}", file.error()));
  }
  return {};
}

}  // namespace orvane::runtime
