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
  std::string Path;  // "/"-separated, relative to the libraries folder
  HashSha1 Sha1;
  std::int64_t Size = 0;
  std::string URL;

  // No downloader of its own: the plain validated download fetches it.
  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string FilePath() const override;  // "libraries" joined with Path
  net::Sha1Digest FileSha1() const override { return Sha1.Raw(); }
  std::int64_t FileSize() const override { return Size; }
  std::string FileURL() const override { return URL; }

  bool operator==(const JSONVanillaArtifact& o) const {
    return Path == o.Path && Sha1 == o.Sha1 && Size == o.Size && URL == o.URL;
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
      : Sha1(std::move(entry.Sha1)),
        Size(entry.Size),
        URL(std::move(entry.URL)),
        version(std::move(version)) {}

  HashSha1 Sha1;
  std::int64_t Size = 0;
  std::string URL;
  std::string version;

  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string FilePath() const override;  // versions/<version>/<version>.jar
  net::Sha1Digest FileSha1() const override { return Sha1.Raw(); }
  std::int64_t FileSize() const override { return Size; }
  std::string FileURL() const override { return URL; }
};

}  // namespace orvane::meta
