#include "sync/sync_file_info.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::sync {

namespace {

constexpr mode_t kFileMode = 0666;

// The target file while it is written; closed exactly once.
class TargetFile {
 public:
  TargetFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile() { Close(); }

  Result<> Write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(platform::SystemError("write", path_, errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  Result<> Sync() {
    if (::fsync(fd_) != 0) return Fail(platform::SystemError("sync", path_, errno));
    return {};
  }

  void Close() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0) log::Info("unable to close fp for {}", path_);
    fd_ = -1;
  }

  // Closes, then deletes the file; a failed deletion changes nothing.
  void Discard() {
    Close();
    ::unlink(path_.c_str());
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

std::string StripClientMarker(std::string_view uri) {
  std::string out;
  out.reserve(uri.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = uri.find(kClientMarker, at);
    if (found == std::string_view::npos) break;
    out.append(uri.substr(at, found - at));
    at = found + kClientMarker.size();
  }
  out.append(uri.substr(at));
  return out;
}

std::string SyncFileInfo::FileURL() const {
  return "tsync://" + file_.uri();
}

std::string SyncFileInfo::FilePath() const {
  return StripClientMarker(file_.uri());
}

net::Sha1Digest SyncFileInfo::FileSha1() const {
  net::Sha1Digest digest{};
  const std::string& bytes = file_.sha1();
  std::copy_n(bytes.begin(), std::min(bytes.size(), digest.size()), digest.begin());
  return digest;
}

std::int64_t SyncFileInfo::FileSize() const {
  return static_cast<std::int64_t>(file_.size());
}

net::Downloader SyncFileInfo::GetDownloader(const Context&) const {
  return [client = client_, file = file_](const Context& callCtx, const std::string& url,
                                          const std::string& path) -> Result<> {
    if (!client) return Fail("unable to make tsync request {}: no sync client in context", url);
    return DownloadSyncFile(*client, file, callCtx, url, path);
  };
}

Result<SyncFileInfo> Info(const pb::FileID& file, std::shared_ptr<TSyncClient> client) {
  if (file.sha1().size() < net::Sha1Digest{}.size()) {
    return Fail("invalid manifest entry {}: sha1 has {} bytes, want 20", file.uri(),
                file.sha1().size());
  }
  if (!platform::IsContainedRelativePath(StripClientMarker(file.uri()))) {
    return Fail("invalid manifest entry {}: path leaves the modpack folder", file.uri());
  }
  return SyncFileInfo(file, std::move(client));
}

Result<> DownloadSyncFile(TSyncClient& client, const pb::FileID& file, const Context& ctx,
                          const std::string& url, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    log::Info("{} is already exists. overriding", path);
  } else if (errno == ENOENT) {
    if (auto made = platform::MakeDirs(std::filesystem::path(path).parent_path()); !made) {
      return Fail(Wrap(made.error(), "unable to create dir for {} path: {}", path, made.error()));
    }
  } else {
    const Error cause = platform::SystemError("stat", path, errno);
    return Fail(Wrap(cause, "unable to stat {} path: {}", path, cause));
  }

  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    const Error cause = platform::SystemError("open", path, errno);
    return Fail(Wrap(cause, "unable to create file {}: {}", path, cause));
  }
  TargetFile target(fd, path);

  auto stream = client.DownloadFile(ctx, file);
  if (!stream) {
    target.Discard();
    return Fail(Wrap(stream.error(), "unable to make tsync request {}: {}", url, stream.error()));
  }
  for (;;) {
    auto chunk = (*stream)->Recv();
    if (!chunk) {
      target.Discard();
      return Fail(Wrap(chunk.error(), "unable to read tsync response {}: {}", url, chunk.error()));
    }
    if (!*chunk) break;
    if (auto written = target.Write((*chunk)->buff()); !written) {
      target.Discard();
      return Fail(Wrap(written.error(), "unable to write to file {}: {}", path, written.error()));
    }
  }
  if (auto synced = target.Sync(); !synced) {
    target.Close();
    return Fail(Wrap(synced.error(), "unable to sync file {}: {}", path, synced.error()));
  }
  target.Close();
  return {};
}

}  // namespace orvane::sync
