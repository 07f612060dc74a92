// One open file, as the system hands it out: reading, writing, syncing and
// closing, with every failure a SystemError naming the path. Files opened for
// writing never follow a link at their own name; opened beneath a root, they
// follow no link anywhere below that root either, so a link planted inside a
// folder the launcher writes to cannot send a write elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/file_stamp.hpp"
#include "platform/system_error.hpp"
#include "util/error.hpp"

namespace orvane::platform {

// POSIX permission bits for new files and folders, less the process's mask;
// ignored where the system has none.
inline constexpr unsigned kFileMode = 0666;
inline constexpr unsigned kFolderMode = 0755;

class File {
 public:
  enum class Access {
    Read,       // an existing file, for reading
    ReadWrite,  // made when missing; its content is kept
    Truncate,   // made when missing; emptied when present
    CreateNew,  // made now; fails when anything is at the name
  };

  // Opens `path`. Links among its folders are followed; a write access
  // refuses a link at the name itself (LinkRefused). Nothing at the path
  // fails with NotFound.
  static Result<File> Open(const std::filesystem::path& path, Access access,
                           unsigned mode = kFileMode);

  // Opens `path` (lexically under `root`, or relative to an absolute `root`)
  // without following
  // any link below `root`: a link there fails with LinkRefused; missing
  // folders fail with NotFound. `root` itself is taken as it resolves.
  static Result<File> OpenBeneath(const std::filesystem::path& root,
                                  const std::filesystem::path& path, Access access,
                                  unsigned mode = kFileMode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  const std::filesystem::path& Path() const { return path_; }

  // Up to `buffer.size()` bytes from the current place; 0 at the end.
  Result<std::size_t> Read(std::span<char> buffer);

  // Up to `buffer.size()` bytes from `offset`, the current place unchanged.
  Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset);

  // Writes all of `bytes` at the current place.
  Result<> Write(std::string_view bytes);

  Result<> Seek(std::int64_t offset);

  // Cuts the file to `size` bytes; the current place is unchanged.
  Result<> Resize(std::int64_t size);

  // Puts the content on storage.
  Result<> Sync();

  Result<FileStamp> Stamp() const;

  Result<std::int64_t> Size() const;

  // Sets the permission bits exactly, whatever the mask.
  Result<> SetMode(unsigned mode);

  // Tells the system the file is about to be read once from start to end.
  void AdviseSequentialRead();

  // Closes the file; the error is the system's. A file not closed is closed
  // quietly when it goes.
  Result<> Close();

 private:
  File(std::intptr_t handle, std::filesystem::path path);

  std::intptr_t handle_;  // a file descriptor on POSIX, a HANDLE on Windows
  std::filesystem::path path_;
};

}  // namespace orvane::platform
