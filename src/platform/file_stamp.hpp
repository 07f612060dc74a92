// What the file system says about a file without reading it: enough to tell
// that a file is still the one seen before, short of hashing it again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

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

// Payload of StatFile's error when nothing is at the path.
struct NotFound {};

// The stamp of what `path` names, following links; fails for anything but a
// regular file.
Result<FileStamp> StatFile(const std::string& path);

// The stamp in what stat or fstat returned.
FileStamp StampOf(const struct stat& st);

}  // namespace orvane::platform
