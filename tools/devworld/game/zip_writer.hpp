// Builds small ZIP archives (jars, native archives) in memory, with fixed
// timestamps so the same content always gives the same bytes and digests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/error.hpp"

namespace orvane::devworld {

struct ZipEntry {
  std::string name;  // a trailing "/" makes a folder entry
  std::string content;
  unsigned mode = 0644;
};

Result<std::string> MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace orvane::devworld
