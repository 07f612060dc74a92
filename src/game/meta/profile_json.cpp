#include "game/meta/profile_json.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/json_fields.hpp"

namespace orvane::meta {

void from_json(const nlohmann::json& j, VersionLatest& v) {
  if (!expectObject(j, "latest")) return;
  readKey(j, "release", v.Release);
  readKey(j, "snapshot", v.Snapshot);
}

void from_json(const nlohmann::json& j, VersionVersion& v) {
  if (!expectObject(j, "version entry")) return;
  readKey(j, "id", v.ID);
  readKey(j, "releaseTime", v.ReleaseTime);
  readKey(j, "time", v.Time);
  readKey(j, "type", v.Type);
  readKey(j, "url", v.URL);
}

void from_json(const nlohmann::json& j, VersionJSON& v) {
  if (!expectObject(j, "version manifest")) return;
  readKey(j, "latest", v.Latest);
  readKey(j, "versions", v.Versions);
}

void from_json(const nlohmann::json& j, JSONVanillaDownloadsJAR& d) {
  if (!expectObject(j, "downloads")) return;
  readKey(j, "client", d.Client);
  readKey(j, "client_mappings", d.ClientMappings);
  readKey(j, "server", d.Server);
  readKey(j, "server_mappings", d.ServerMappings);
}

void from_json(const nlohmann::json& j, JSONVanillaFile& f) {
  if (!expectObject(j, "logging file")) return;
  readKey(j, "id", f.ID);
  readKey(j, "sha1", f.Sha1Val);
  readKey(j, "size", f.SizeVal);
  readKey(j, "url", f.URLVal);
}

void from_json(const nlohmann::json& j, JSONVanillaClientLogging& c) {
  if (!expectObject(j, "client logging")) return;
  readKey(j, "argument", c.Argument);
  readKey(j, "file", c.File);
  readKey(j, "type", c.Type);
}

void from_json(const nlohmann::json& j, JSONVanillaLogging& l) {
  if (!expectObject(j, "logging")) return;
  readKey(j, "client", l.Client);
}

void from_json(const nlohmann::json& j, JSONVanilla& v) {
  if (!expectObject(j, "version profile")) return;
  readKey(j, "minecraftArguments", v.MinecraftArguments);
  readKey(j, "assetIndex", v.AssetIndex);
  readKey(j, "arguments", v.Arguments);
  readKey(j, "assets", v.Assets);
  readKey(j, "downloads", v.Downloads);
  readKey(j, "id", v.ID);
  readKey(j, "libraries", v.Libraries);
  readKey(j, "logging", v.Logging);
  readKey(j, "mainClass", v.MainClass);
  readKey(j, "minimumLauncherVersion", v.MinimumLauncherVersion);
  readKey(j, "priority", v.Priority);
  readKey(j, "releaseTime", v.ReleaseTime);
  readKey(j, "time", v.Time);
  readKey(j, "type", v.Type);
}

void from_json(const nlohmann::json& j, JSONFabric& f) {
  from_json(j, static_cast<JSONVanilla&>(f));
  if (!j.is_object()) return;
  readKey(j, "inheritsFrom", f.InheritsFrom);
}

std::shared_ptr<const net::DownloadInfo> JSONVanilla::ClientJAR() const {
  return std::make_shared<jar>(Downloads.Client, ID);
}

std::shared_ptr<const net::DownloadInfo> JSONVanilla::ServerJAR() const {
  return std::make_shared<jar>(Downloads.Server, ID);
}

}  // namespace orvane::meta
