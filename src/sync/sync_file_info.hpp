// SyncFileInfo: one manifest entry presented as a DownloadInfo, so modpack
// files take the download scheduler's road (skip when present and right,
// retry, verify, count progress) while their bytes come from DownloadFile.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/download_info.hpp"
#include "sync/client.hpp"

namespace orvane::sync {

// The marker a stored name may carry; it never reaches the player's disk.
inline constexpr std::string_view kClientMarker = "._CLIENT_";

// `uri` with every "._CLIENT_" removed.
std::string StripClientMarker(std::string_view uri);

class SyncFileInfo final : public net::DownloadInfo {
 public:
  // "tsync://" + uri, for log lines and errors only.
  std::string FileURL() const override;
  // The uri without the marker, relative to the modpack's game folder.
  std::string FilePath() const override;
  // The first 20 bytes of the entry's digest.
  net::Sha1Digest FileSha1() const override;
  std::int64_t FileSize() const override;
  // A function streaming the file into the part writer it is given through the
  // sync client this entry was made with; it fails on every call when there is
  // none.
  net::Downloader GetDownloader(const Context& ctx) const override;

  const pb::FileID& File() const { return file_; }

 private:
  friend Result<SyncFileInfo> Info(const pb::FileID& file, std::shared_ptr<TSyncClient> client);
  SyncFileInfo(pb::FileID file, std::shared_ptr<TSyncClient> client)
      : file_(std::move(file)), client_(std::move(client)) {}
  pb::FileID file_;
  std::shared_ptr<TSyncClient> client_;
};

// The entry as a SyncFileInfo. Refuses an entry whose digest is shorter than
// 20 bytes (it could never be verified) and one whose path leaves the game
// folder (IsContainedRelativePath). Its bytes come through `client`.
Result<SyncFileInfo> Info(const pb::FileID& file, std::shared_ptr<TSyncClient> client);

// Payload of a modpack file the sync service did not deliver: the call or its
// stream failed (a failed write says so itself).
struct ModpackFileNotDelivered {};

// Streams `file` through `client` into `out`. `url` names the file in errors.
// Checks neither size nor digest: the validated download does that, discards
// the part of a failed try and retries.
Result<> DownloadSyncFile(TSyncClient& client, const pb::FileID& file, const Context& ctx,
                          const std::string& url, net::PartWriter& out);

}  // namespace orvane::sync
