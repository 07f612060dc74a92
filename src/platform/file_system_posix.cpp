#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>

#include "platform/file_system.hpp"

namespace orvane::platform {

namespace fs = std::filesystem;

namespace {
// As many links as the system follows for one path before it gives up.
constexpr int kMaxLinks = 40;
}  // namespace

Result<> MakeDirs(const std::filesystem::path& dir, unsigned mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(SystemError("mkdir", dir.string(), ENOTDIR));
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto made = MakeDirs(dir.parent_path(), mode); !made) return made;
  }
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0) {
    const int code = errno;
    // Made meanwhile by someone else: fine when it is a folder now.
    if (code == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Fail(SystemError("mkdir", dir.string(), code));
  }
  return {};
}

Result<> MakeFolder(const std::filesystem::path& dir, unsigned mode) {
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0 ||
      ::chmod(dir.c_str(), static_cast<mode_t>(mode)) != 0)
    return Fail(SystemError("mkdir", dir.string(), errno));
  return {};
}

Result<> SyncFolder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", dir.string(), errno));
  const int synced = ::fsync(fd);
  const int code = errno;
  ::close(fd);
  if (synced != 0) return Fail(SystemError("sync", dir.string(), code));
  return {};
}

Result<> HideFile(const std::filesystem::path&) {
  return {};
}

Result<> RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return Fail(SystemError("rename", from.string(), errno));
  return {};
}

Result<> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  int code = 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  code = errno;
  if (code == EINVAL || code == ENOSYS) {
    // The file system cannot rename without replacing: a hard link fails just
    // the same when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return {};
    }
    code = errno;
  }
  Error error = SystemError("rename", from.string(), code);
  if (code == EEXIST) return Fail(std::move(error).With(AlreadyExists{}));
  return Fail(std::move(error));
}

std::optional<fs::path> ResolveExisting(const fs::path& path, ClimbAfterMissing climb) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  const fs::path elements = absolute.relative_path();
  std::deque<fs::path> rest(elements.begin(), elements.end());
  fs::path resolved = absolute.root_path();
  bool missing = false;
  int links = 0;
  while (!rest.empty()) {
    const fs::path element = std::move(rest.front());
    rest.pop_front();
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (missing && climb == ClimbAfterMissing::Refused) return std::nullopt;
      resolved = resolved.parent_path();
      continue;
    }
    fs::path next = resolved / element;
    if (!missing) {
      const auto status = fs::symlink_status(next, ec);
      if (fs::is_symlink(status)) {
        if (++links > kMaxLinks) return std::nullopt;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) return std::nullopt;
        // The target is read from the link's own folder, or from the top.
        if (target.is_absolute()) resolved = target.root_path();
        const fs::path relative = target.relative_path();
        rest.insert(rest.begin(), relative.begin(), relative.end());
        continue;
      }
      // Anything that cannot be looked at counts as not there yet.
      missing = ec || !fs::exists(status);
    }
    resolved = std::move(next);
  }
  return resolved;
}

}  // namespace orvane::platform
