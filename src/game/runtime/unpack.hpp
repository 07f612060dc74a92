// Unpacking the runtime archive held in memory. Every entry name is checked
// before anything is written, and each file gets the mode its entry records.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::runtime {

// Compares the SHA-256 of `bytes` with `expectedHex` (either letter case).
Result<> checkArchiveDigest(std::string_view bytes, std::string_view expectedHex);

// Unpacks the ZIP archive `bytes` into the folder `target` (which must
// exist), keeping the entries' relative paths. `logRoot` is the folder the
// "OPEN: <path>" lines name, the place the files are meant for. An archive
// with an entry that would land outside `target` is refused as a whole.
Result<> unpackArchive(std::string_view bytes, const std::string& target,
                       const std::string& logRoot);

}  // namespace orvane::runtime
