// The shared types of downloading: one downloadable file, the function that
// fetches it, and byte progress.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

using Sha1Digest = std::array<std::uint8_t, 20>;

class PartWriter;

// Fetches `url` into `out`, the part file of one try, which hashes the bytes as
// they are written (and names the file for errors).
using Downloader =
    std::function<Result<>(const Context& ctx, const std::string& url, PartWriter& out)>;

class DownloadInfo {
 public:
  virtual ~DownloadInfo() = default;
  virtual Downloader GetDownloader(const Context& ctx) const = 0;
  virtual std::string FilePath() const = 0;  // relative to a base folder
  virtual Sha1Digest FileSha1() const = 0;   // all zero: no digest known
  virtual std::int64_t FileSize() const = 0;
  virtual std::string FileURL() const = 0;
};

struct Progress {
  std::int64_t DownloadedBytes = 0;
  std::int64_t TotalBytes = 0;
  // Empty while files are fetched. A later stage of the preparation names
  // itself here (kProcessorStage), and the two counts are its steps.
  std::string Stage{};

  bool operator==(const Progress&) const = default;
};

// The stage of a loader's processors, which install it once its files are in place.
inline constexpr const char* kProcessorStage = "processors";

inline void to_json(nlohmann::json& j, const Progress& p) {
  j = {{"downloaded_bytes", p.DownloadedBytes}, {"total_bytes", p.TotalBytes}};
  if (!p.Stage.empty()) j["stage"] = p.Stage;
}

}  // namespace orvane::net
