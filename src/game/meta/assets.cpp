#include "game/meta/assets.hpp"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/meta/paths.hpp"
#include "util/hex.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {

net::Downloader AssetItem::GetDownloader(const Context&) const {
  return {};
}

std::string AssetItem::FilePath() const {
  const auto& h = Hash.Text();
  // Hex digits need no cleaning: joined as JoinPath would, without its
  // parsing, once for each of thousands of objects.
  if (h.size() >= 2 && std::all_of(h.begin(), h.end(), IsHexDigit)) {
    constexpr char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string path;
    path.reserve(h.size() + 17);
    path.append("assets").append(1, sep).append("objects").append(1, sep);
    path.append(h, 0, 2).append(1, sep).append(h);
    return path;
  }
  return JoinPath({"assets", "objects", std::string_view(h).substr(0, 2), h});
}

std::string AssetItem::FileURL() const {
  const auto& h = Hash.Text();
  std::string url;
  url.reserve(storeBase.size() + 3 + h.size());
  url.append(storeBase).append(h, 0, 2).append(1, '/').append(h);
  return url;
}

Result<> ReadJSON(const nlohmann::json& j, AssetItem& a) {
  return json::Fields(j, "asset").Optional("hash", a.Hash).Optional("size", a.Size).Done();
}

Result<> ReadJSON(const nlohmann::json& j, AssetsList& l) {
  // Decoded straight into a table of its own: thousands of objects.
  std::unordered_map<std::string, AssetItem> objects;
  if (auto read = json::Fields(j, "asset index").Optional("objects", objects).Done(); !read)
    return read;
  // Checked in the order of their names, so the first wrong one is named.
  if (!objects.empty()) {
    for (const auto& [name, value] : j.at("objects").items()) {
      const auto& hash = objects.at(name).Hash.Text();
      if (hash.size() < 2 || !std::all_of(hash.begin(), hash.end(), IsHexDigit))
        return Fail("asset {:?} has the hash {:?}, which names no stored object", name, hash);
    }
  }
  if (l.Objects.empty()) {
    l.Objects = std::move(objects);
    return {};
  }
  for (auto& [name, item] : objects) l.Objects.insert_or_assign(name, std::move(item));
  return {};
}

std::string JSONVanillaAssetIndex::Path() const {
  return JoinPath({"assets", "indexes", ID + ".json"});
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaAssetIndex& a) {
  return json::Fields(j, "assetIndex")
      .Optional("id", a.ID)
      .Optional("sha1", a.Sha1)
      .Optional("size", a.Size)
      .Optional("totalSize", a.TotalSize)
      .Optional("url", a.URL)
      .Done();
}

}  // namespace orvane::meta
