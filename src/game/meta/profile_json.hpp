// The version manifest and the version profile JSON (vanilla and Fabric), as
// the game's services and the Fabric installer write them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/meta/arguments.hpp"
#include "game/meta/artifact.hpp"
#include "game/meta/assets.hpp"
#include "game/meta/library.hpp"
#include "game/runtime/java_version.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// --- the version manifest ("/mc/game/version_manifest.json") ---

struct VersionLatest {
  std::string Release;
  std::string Snapshot;
};

struct VersionVersion {
  std::string ID;
  std::string ReleaseTime;
  std::string Time;
  std::string Type;
  std::string URL;  // the profile's address, …/<sha1>/<id>.json
};

struct VersionJSON {
  VersionLatest Latest;
  std::vector<VersionVersion> Versions;
};

Result<> ReadJSON(const nlohmann::json& j, VersionLatest& v);
Result<> ReadJSON(const nlohmann::json& j, VersionVersion& v);
Result<> ReadJSON(const nlohmann::json& j, VersionJSON& v);

// --- the version profile ---

struct JSONVanillaDownloadsJAR {
  JSONVanillaClientJAR Client;
  JSONVanillaClientJAR ClientMappings;
  JSONVanillaClientJAR Server;
  JSONVanillaClientJAR ServerMappings;
};

// The logging configuration a profile names, kept where the game's own
// launcher keeps it: assets/log_configs/<id>.
class JSONVanillaFile : public net::DownloadInfo {
 public:
  std::string ID;
  HashSha1 Sha1;
  std::int64_t Size = 0;
  std::string URL;

  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string FilePath() const override;
  net::Sha1Digest FileSha1() const override { return Sha1.Raw(); }
  std::int64_t FileSize() const override { return Size; }
  std::string FileURL() const override { return URL; }
};

struct JSONVanillaClientLogging {
  std::string Argument;  // holds "${path}" where the file's path goes
  JSONVanillaFile File;
  std::string Type;

  // Whether there is a file to fetch and verify and an argument to name it.
  bool Applies() const;
  // The argument with "${path}" filled by the file's path under `root`.
  std::string ArgumentFor(const std::string& root) const;
};

struct JSONVanillaLogging {
  JSONVanillaClientLogging Client;
};

struct JSONVanilla {
  std::string MinecraftArguments;  // the older form, used when "arguments" is missing
  JSONVanillaAssetIndex AssetIndex;
  JSONVanillaArguments Arguments;
  std::string Assets;
  JSONVanillaDownloadsJAR Downloads;
  std::string ID;
  std::optional<runtime::JavaVersion> JavaVersion;
  std::vector<JSONVanillaLibrary> Libraries;
  JSONVanillaLogging Logging;
  std::string MainClass;
  std::int64_t MinimumLauncherVersion = 0;
  std::int64_t Priority = 0;
  std::string ReleaseTime;
  std::string Time;
  std::string Type;

  // The client jar of "downloads"."client", kept in the folder of "id".
  std::shared_ptr<const net::DownloadInfo> ClientJAR() const;
  // Whether the arguments come from "minecraftArguments" (1.12.2 and before).
  bool UsesLegacyArguments() const;
  // The launch arguments of either form, for this system and these features.
  std::vector<std::string> GameArguments(const RuleEnvironment& env) const;
  std::vector<std::string> JvmArguments(const RuleEnvironment& env) const;
};

// A Fabric loader profile: a vanilla-shaped profile plus the game version it
// builds on.
struct JSONFabric : JSONVanilla {
  std::string InheritsFrom;
};

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaDownloadsJAR& d);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaFile& f);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaClientLogging& c);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLogging& l);
Result<> ReadJSON(const nlohmann::json& j, JSONVanilla& v);
Result<> ReadJSON(const nlohmann::json& j, JSONFabric& f);

}  // namespace orvane::meta
