// What the file system says about a file without reading it: enough to tell
// that a file is still the one seen before, short of hashing it again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.hpp"
#include "util/error.hpp"

namespace orvane::platform {

struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;  // last change of content
  std::int64_t ctimeNs = 0;  // last change of content or metadata; cannot be set back
  std::uint64_t inode = 0;
  std::uint64_t device = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of what `path` names, following links; fails for anything but a
// regular file, with NotFound when nothing is at the path.
Result<FileStamp> StatFile(const std::string& path);

}  // namespace orvane::platform
