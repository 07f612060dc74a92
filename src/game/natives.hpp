// Unpacking native libraries (.dll, .so, .dylib) from a downloaded archive
// flat into a folder.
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

}  // namespace orvane::game
