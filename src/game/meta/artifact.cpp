/*
 * Decodes library artifacts and jar entries from profile JSON, writes artifacts back as JSON, and
 * derives where each file lies below the game root.
 */
#include "game/meta/artifact.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/paths.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {

net::Downloader JSONVanillaArtifact::GetDownloader(const Context&) const {
  return {};
}

std::string JSONVanillaArtifact::FilePath() const {
  return JoinPath({"libraries", Path});
}

void to_json(nlohmann::json& j, const JSONVanillaArtifact& a) {
  j = {{"path", a.Path}, {"sha1", a.Sha1}, {"size", a.Size}, {"url", a.URL}};
}

// An empty Path or URL is accepted here; the library code later takes it as a sign that both must
// be derived from the library's Maven name.
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArtifact& a) {
  return json::Fields(j, "artifact")
      .Optional("path", a.Path)
      .Optional("sha1", a.Sha1)
      .Optional("size", a.Size)
      .Optional("url", a.URL)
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

std::string GameJar::FilePath() const {
  return JoinPath({"versions", version, version + ".jar"});
}

}  // namespace orvane::meta
