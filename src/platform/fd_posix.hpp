// What the POSIX implementations share: an owned file descriptor, and
// opening a folder beneath a root without following links below it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/beneath_paths.hpp"
#include "platform/file_stamp.hpp"
#include "util/error.hpp"

namespace orvane::platform {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The folder `relative` (plain elements) below `root`, each element opened as
// a folder that is not a link. Missing folders are made with `mode` when
// `make`, else fail with NotFound.
Result<Fd> OpenFolderBeneath(const std::filesystem::path& root,
                             const std::filesystem::path& relative, bool make, unsigned mode);

// The open folder that holds `path` beneath `root`, and the name in it.
struct ParentBeneath {
  Fd folder;
  std::string name;
  std::filesystem::path full;  // root joined with the relative path, for errors
};
Result<ParentBeneath> OpenParentBeneath(const std::filesystem::path& root,
                                        const std::filesystem::path& path,
                                        bool makeFolders = false);

FileStamp StampOf(const struct stat& st);

}  // namespace orvane::platform
