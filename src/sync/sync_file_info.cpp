/*
 * Describes one modpack file to the download code and fetches its bytes from the sync service.
 * Info checks the manifest entry before building a SyncFileInfo, whose GetDownloader returns a
 * function that passes its own client and file id to DownloadSyncFile, which writes the stream's
 * chunks out in order.
 */
#include "sync/sync_file_info.hpp"

#include <algorithm>

#include "net/part_writer.hpp"
#include "platform/file_system.hpp"

namespace orvane::sync {

std::string StripClientMarker(std::string_view uri) {
  std::string out;
  out.reserve(uri.size());
  std::size_t at = 0;
  for (;;) {
    // kClientMarker must not be empty: an empty match would never move `at` forward.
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
  // Bounded by both lengths. A shorter sha1 would leave zeros at the end, which Info rules out by
  // refusing fewer than 20 bytes.
  std::copy_n(bytes.begin(), std::min(bytes.size(), digest.size()), digest.begin());
  return digest;
}

std::int64_t SyncFileInfo::FileSize() const {
  return static_cast<std::int64_t>(file_.size());
}

net::Downloader SyncFileInfo::GetDownloader(const Context&) const {
  // Captures copies, so the function may outlive this object. A null client is reported only when
  // a download starts.
  return [client = client_, file = file_](const Context& callCtx, const std::string& url,
                                          net::PartWriter& out) -> Result<> {
    if (!client) return Fail("unable to make tsync request {}: no sync client in context", url);
    return DownloadSyncFile(*client, file, callCtx, url, out);
  };
}

Result<SyncFileInfo> Info(const pb::FileID& file, std::shared_ptr<TSyncClient> client) {
  if (file.sha1().size() < net::Sha1Digest{}.size()) {
    return Fail("invalid manifest entry {}: sha1 has {} bytes, want 20", file.uri(),
                file.sha1().size());
  }
  // Checks the stripped path because FilePath returns that one, and removing a marker joins the
  // text around it into a new path.
  if (!platform::IsContainedRelativePath(StripClientMarker(file.uri()))) {
    return Fail("invalid manifest entry {}: path leaves the modpack folder", file.uri());
  }
  return SyncFileInfo(file, std::move(client));
}

Result<> DownloadSyncFile(TSyncClient& client, const pb::FileID& file, const Context& ctx,
                          const std::string& url, net::PartWriter& out) {
  auto stream = client.DownloadFile(ctx, file);
  if (!stream)
    return Fail(Wrap(stream.error(), "unable to make tsync request {}: {}", url, stream.error())
                    .With(ModpackFileNotDelivered{}));
  for (;;) {
    auto chunk = (*stream)->Recv();
    if (!chunk)
      return Fail(Wrap(chunk.error(), "unable to read tsync response {}: {}", url, chunk.error())
                      .With(ModpackFileNotDelivered{}));
    if (!*chunk) return {};
    // Unlike the two failures above, a write error carries no ModpackFileNotDelivered, so callers
    // can tell a local failure from one of the service.
    if (auto written = out.Write((*chunk)->buff()); !written) {
      return Fail(
          Wrap(written.error(), "unable to write to file {}: {}", out.Path(), written.error()));
    }
  }
}

}  // namespace orvane::sync
