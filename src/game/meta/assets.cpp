#include "game/meta/assets.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/json_fields.hpp"
#include "game/meta/paths.hpp"

namespace orvane::meta {

net::Downloader AssetItem::GetDownloader(const Context&) const {
  return {};
}

std::string AssetItem::Path() const {
  const auto& h = Hash.Text();
  return JoinPath({"assets", "objects", std::string_view(h).substr(0, 2), h});
}

std::string AssetItem::URL() const {
  const auto& h = Hash.Text();
  return storeBase + h.substr(0, 2) + "/" + h;
}

void from_json(const nlohmann::json& j, AssetItem& a) {
  if (!expectObject(j, "asset")) return;
  readKey(j, "hash", a.Hash);
  readKey(j, "size", a.SizeVal);
}

void from_json(const nlohmann::json& j, AssetsList& l) {
  if (!expectObject(j, "asset index")) return;
  auto objects = j.find("objects");
  if (objects == j.end() || objects->is_null()) return;
  if (!objects->is_object()) throw std::invalid_argument("asset index objects must be an object");
  for (const auto& [name, value] : objects->items()) {
    AssetItem item;
    value.get_to(item);
    const auto& hash = item.Hash.Text();
    const bool hex = hash.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (hash.size() < 2 || !hex)
      throw std::invalid_argument(
          fmt::format("asset {:?} has the hash {:?}, which names no stored object", name, hash));
    l.Objects.insert_or_assign(name, std::move(item));
  }
}

std::string JSONVanillaAssetIndex::Path() const {
  return JoinPath({"assets", "indexes", ID + ".json"});
}

void from_json(const nlohmann::json& j, JSONVanillaAssetIndex& a) {
  if (!expectObject(j, "assetIndex")) return;
  readKey(j, "id", a.ID);
  readKey(j, "sha1", a.Sha1Val);
  readKey(j, "size", a.SizeVal);
  readKey(j, "totalSize", a.TotalSize);
  readKey(j, "url", a.URLVal);
}

}  // namespace orvane::meta
