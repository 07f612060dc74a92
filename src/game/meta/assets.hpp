// The asset index: the profile's "assetIndex" record, the index file with its
// objects, and each object as a download item of the asset store.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>

#include "game/meta/hash_sha1.hpp"
#include "net/download_info.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// One asset object, stored under its hash. `storeBase` (the asset store's
// base address, ending in "/") is not part of the index file: the version
// profile sets it after decoding.
class AssetItem : public net::DownloadInfo {
 public:
  HashSha1 Hash;
  std::int64_t Size = 0;
  std::string storeBase;

  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string FilePath() const override;  // assets/objects/<first two>/<hash>
  net::Sha1Digest FileSha1() const override { return Hash.Raw(); }
  std::int64_t FileSize() const override { return Size; }
  std::string FileURL() const override;  // base + <first two> + "/" + <hash>
};

// Decoding refuses an object whose hash could not name a file in the store:
// fewer than two characters, or anything but hexadecimal digits.
Result<> ReadJSON(const nlohmann::json& j, AssetItem& a);

// The asset index file: asset name -> object. The table has no order.
struct AssetsList {
  std::unordered_map<std::string, AssetItem> Objects;
};

Result<> ReadJSON(const nlohmann::json& j, AssetsList& l);

// The profile's "assetIndex". Not a download item (no downloader): the
// version profile fetches the index itself with these values.
struct JSONVanillaAssetIndex {
  std::string ID;
  HashSha1 Sha1;
  std::int64_t Size = 0;
  std::int64_t TotalSize = 0;
  std::string URL;

  std::string Path() const;  // assets/indexes/<id>.json
};

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaAssetIndex& a);

}  // namespace orvane::meta
