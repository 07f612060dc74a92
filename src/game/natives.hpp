// Unpacking native libraries (.dll, .so, .dylib) from a downloaded archive
// flat into a version's natives folder.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::game {

// The name a native entry gets on disk (after the last "/" or "\"), or empty
// when the entry is a folder, not a native library or not a plain name.
// Extensions are compared case-sensitively.
std::string NativeFileName(std::string_view entryName);

// Writes every native library of `archive` into `target`, replacing files of
// the same name; folder structure inside the archive is dropped.
Result<> DecompressAll(const std::string& archive, const std::string& target);

// Whether some native library of `archive` is not in `target` (also true when
// the archive cannot be read).
bool NativesMissing(const std::string& archive, const std::string& target);

// The post-processing of a native archive: unpacks it into `nativesDir` and
// logs the outcome with the "[AM] " prefix.
Result<> UnpackNatives(const std::string& archive, const std::string& nativesDir);

}  // namespace orvane::game
