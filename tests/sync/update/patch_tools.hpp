// Helpers of the update tests: real patches from Debian's bsdiff, taking a
// patch apart and putting it together again (to alter real patches).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sync/update/byte_reader.hpp"

namespace orvane::sync::update::test {

// The patch bsdiff makes from `oldData` to `newData` (files in `scratch`).
std::string Bsdiff(const std::string& oldData, const std::string& newData,
                   const std::filesystem::path& scratch);

// A bsdiff 4.0 patch with its three blocks decompressed.
struct PatchParts {
  std::int64_t newSize = 0;
  std::vector<std::int64_t> ctrl;  // add, copy, seek, add, copy, seek, ...
  std::string diff, extra;
};
PatchParts Split(const std::string& patch);
std::string Join(const PatchParts& parts);

std::string Bzip2(const std::string& data);
// The 8-byte sign-and-magnitude form.
std::string Offset(std::int64_t value);

// Reads `data` in chunks of `chunk` bytes.
ByteReader ChunkedReader(std::string data, std::size_t chunk);

std::string Sha256(const std::string& data);

}  // namespace orvane::sync::update::test
