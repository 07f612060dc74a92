#include "game/meta/artifact.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/json_fields.hpp"
#include "game/meta/paths.hpp"

namespace orvane::meta {

net::Downloader JSONVanillaArtifact::GetDownloader(const Context&) const {
  return {};
}

std::string JSONVanillaArtifact::Path() const {
  return JoinPath({"libraries", PathVal});
}

void to_json(nlohmann::json& j, const JSONVanillaArtifact& a) {
  j = {{"path", a.PathVal}, {"sha1", a.Sha1Val}, {"size", a.SizeVal}, {"url", a.URLVal}};
}

void from_json(const nlohmann::json& j, JSONVanillaArtifact& a) {
  if (!expectObject(j, "artifact")) return;
  readKey(j, "path", a.PathVal);
  readKey(j, "sha1", a.Sha1Val);
  readKey(j, "size", a.SizeVal);
  readKey(j, "url", a.URLVal);
}

void from_json(const nlohmann::json& j, JSONVanillaClientJAR& c) {
  if (!expectObject(j, "jar entry")) return;
  readKey(j, "sha1", c.Sha1);
  readKey(j, "size", c.Size);
  readKey(j, "url", c.URL);
}

net::Downloader jar::GetDownloader(const Context&) const {
  return {};
}

std::string jar::Path() const {
  return JoinPath({"versions", ver, ver + ".jar"});
}

}  // namespace orvane::meta
