// Checking and unpacking the downloaded runtime archive. Every entry name is
// checked before anything is written, and each file gets the mode its entry
// records.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::runtime {

// Compares the SHA-256 of the file at `path` with `expectedHex` (either
// letter case).
Result<> CheckArchiveDigest(const std::string& path, std::string_view expectedHex);

// Unpacks the ZIP archive at `path` into the folder `target` (which must
// exist), keeping the entries' relative paths. `logRoot` is the folder the
// "OPEN: <path>" lines name, the place the files are meant for. An archive
// with an entry that would land outside `target` is refused as a whole.
Result<> UnpackArchive(const std::string& path, const std::string& target,
                       const std::string& logRoot);

}  // namespace orvane::runtime
