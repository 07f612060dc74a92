// The download items of a version profile: library artifacts (and native
// archives), the game jars, and the asset index record. Every item's path is
// relative to the game root and uses the platform's separator.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "game/meta/hash_sha1.hpp"
#include "net/download_info.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// A library jar or native archive: "downloads"."artifact" or a classifier.
class JSONVanillaArtifact : public net::DownloadInfo {
 public:
  std::string PathVal;  // "/"-separated, relative to the libraries folder
  HashSha1 Sha1Val;
  std::int64_t SizeVal = 0;
  std::string URLVal;

  // No downloader of its own: the plain validated download fetches it.
  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string Path() const override;  // "libraries" joined with PathVal
  net::Sha1Digest Sha1() const override { return Sha1Val.Raw(); }
  std::int64_t Size() const override { return SizeVal; }
  std::string URL() const override { return URLVal; }

  bool operator==(const JSONVanillaArtifact& o) const {
    return PathVal == o.PathVal && Sha1Val == o.Sha1Val && SizeVal == o.SizeVal &&
           URLVal == o.URLVal;
  }
};

void to_json(nlohmann::json& j, const JSONVanillaArtifact& a);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArtifact& a);

// A jar entry under "downloads" of a profile (client, server, mappings).
struct JSONVanillaClientJAR {
  HashSha1 Sha1;
  std::int64_t Size = 0;
  std::string URL;

  bool operator==(const JSONVanillaClientJAR&) const = default;
};

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaClientJAR& c);

// The game jar of one version, kept in that version's folder.
class GameJar : public net::DownloadInfo {
 public:
  GameJar(JSONVanillaClientJAR entry, std::string version)
      : Sha1Val(std::move(entry.Sha1)),
        SizeVal(entry.Size),
        URLVal(std::move(entry.URL)),
        ver(std::move(version)) {}

  HashSha1 Sha1Val;
  std::int64_t SizeVal = 0;
  std::string URLVal;
  std::string ver;

  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string Path() const override;  // versions/<ver>/<ver>.jar
  net::Sha1Digest Sha1() const override { return Sha1Val.Raw(); }
  std::int64_t Size() const override { return SizeVal; }
  std::string URL() const override { return URLVal; }
};

}  // namespace orvane::meta
