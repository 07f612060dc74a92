// Replaces an executable with the result of a bsdiff patch: the new content is
// built and checked in memory, written beside the executable as ".<name>.new",
// and swapped in with the old executable kept as ".<name>.old" until the swap
// has succeeded (restored when it fails).
//
// Where a rename may replace the executable's path (Linux), the swap is one
// rename of the new file over the executable, so the path names the old or the
// new executable at every moment, also across a crash; the old one is kept by
// a hard link made beforehand. Windows moves the running executable aside
// first and then renames the new file into its place.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/traits.hpp"
#include "sync/update/byte_reader.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

// The file-system steps of the swap, replaceable so tests can make one fail.
struct FileOps {
  std::function<Result<>(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename;
  // Makes `to` a second name of `from` (a hard link, or a copy where the file
  // system has none).
  std::function<Result<>(const std::filesystem::path& from, const std::filesystem::path& to)> keep;
  std::function<Result<>(const std::filesystem::path&)> remove;
  // Flushes a folder's entries to stable storage, so a swap survives a crash.
  std::function<Result<>(const std::filesystem::path&)> syncDir;
  // Marks a file hidden (Windows' attribute; dot names are hidden elsewhere).
  std::function<Result<>(const std::filesystem::path&)> hide;

  static FileOps Real();
};

struct ApplyOptions {
  std::filesystem::path target;  // the executable to replace
  std::string checksum;          // expected SHA-256 of the patched content, 32 bytes
  platform::PlatformTraits traits = platform::PlatformTraits::Current();
  FileOps ops = FileOps::Real();
};

// Carried by the error of a swap whose rollback failed too: the error's text
// is the failed swap's, `rollback` is why the old executable could not be put
// back.
struct RollbackFailed {
  Error rollback;
};

// Marks "Updated file has wrong checksum. Expected: %x, got: %x".
struct ChecksumMismatch {};

// ".<name>.new" and ".<name>.old" beside the target.
std::filesystem::path StagingPath(const std::filesystem::path& target);
std::filesystem::path BackupPath(const std::filesystem::path& target);

// Removes the old executable an earlier update left beside `target` (on
// Windows, hidden while the replaced launcher ran). The launcher that ran it
// may still be ending as its successor starts, so a removal that fails is
// tried again for up to `patience`. Whether nothing is left.
bool RemoveReplacedExecutable(const std::filesystem::path& target,
                              std::chrono::milliseconds patience = std::chrono::seconds(10),
                              const FileOps& ops = FileOps::Real());

// Reads the target, applies the patch, compares the SHA-256 and swaps. Nothing
// on disk changes before the checksum has matched; a failure of the final
// rename puts the old executable back.
Result<> ApplyUpdate(ByteReader& patch, const ApplyOptions& options);

// The SHA-256 of `data`, 32 bytes.
std::string Sha256(std::span<const std::uint8_t> data);

}  // namespace orvane::sync::update
