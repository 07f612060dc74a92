#include "platform/move_aside.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane::platform {

namespace {
// Enough for any number of damaged files a player would keep.
constexpr int kMaxCandidates = 1000;

// Renames unless `to` exists; errno EEXIST when it does.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: a hard link fails just
  // the same when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}
}  // namespace

Result<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                        std::string_view suffix) {
  const std::string base = file.string() + std::string(suffix);
  for (int n = 0; n < kMaxCandidates; ++n) {
    const std::filesystem::path candidate = n == 0 ? base : base + "." + std::to_string(n);
    if (renameNoReplace(file, candidate)) return candidate;
    if (errno != EEXIST) {
      return Fail("unable to move {} aside: {}", file.string(), std::strerror(errno));
    }
  }
  return Fail("unable to move {} aside: {} earlier copies are in the way", file.string(),
              kMaxCandidates);
}

}  // namespace orvane::platform
