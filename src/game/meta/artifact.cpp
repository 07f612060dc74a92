#include "game/meta/artifact.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/paths.hpp"
#include "util/json_read.hpp"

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

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArtifact& a) {
  return json::Fields(j, "artifact")
      .Optional("path", a.PathVal)
      .Optional("sha1", a.Sha1Val)
      .Optional("size", a.SizeVal)
      .Optional("url", a.URLVal)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaClientJAR& c) {
  return json::Fields(j, "jar entry")
      .Optional("sha1", c.Sha1)
      .Optional("size", c.Size)
      .Optional("url", c.URL)
      .Done();
}

net::Downloader GameJar::GetDownloader(const Context&) const {
  return {};
}

std::string GameJar::Path() const {
  return JoinPath({"versions", ver, ver + ".jar"});
}

}  // namespace orvane::meta
