// Replaces an executable with the result of a bsdiff patch: the new content is
// built and checked in memory, written beside the executable as ".<name>.new",
// and swapped in with the old executable kept as ".<name>.old" until the swap
// has succeeded (restored when it fails).
#pragma once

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
  std::function<Result<>(const std::filesystem::path&)> remove;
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
std::filesystem::path NewPath(const std::filesystem::path& target);
std::filesystem::path OldPath(const std::filesystem::path& target);

// Reads the target, applies the patch, compares the SHA-256 and swaps. Nothing
// on disk changes before the checksum has matched; a failure of the final
// rename puts the old executable back.
Result<> ApplyUpdate(ByteReader& patch, const ApplyOptions& options);

// The SHA-256 of `data`, 32 bytes.
std::string Sha256(std::span<const std::uint8_t> data);

}  // namespace orvane::sync::update
