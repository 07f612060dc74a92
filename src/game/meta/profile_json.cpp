/*
 * Decodes the version manifest and version profiles from JSON, and turns a decoded profile into
 * what a launch needs. Each ReadJSON overload maps the keys of one object to the members of one
 * struct, and the larger structs are built from the smaller ones. The methods below then work on
 * the filled structs alone: they place the logging file, fill in its argument and choose between
 * the two forms of launch arguments.
 */
#include "game/meta/profile_json.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/paths.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {

Result<> ReadJSON(const nlohmann::json& j, VersionLatest& v) {
  return json::Fields(j, "latest")
      .Optional("release", v.Release)
      .Optional("snapshot", v.Snapshot)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, VersionVersion& v) {
  return json::Fields(j, "version entry")
      .Optional("id", v.ID)
      .Optional("releaseTime", v.ReleaseTime)
      .Optional("time", v.Time)
      .Optional("type", v.Type)
      .Optional("url", v.URL)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, VersionJSON& v) {
  return json::Fields(j, "version manifest")
      .Optional("latest", v.Latest)
      .Optional("versions", v.Versions)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaDownloadsJAR& d) {
  return json::Fields(j, "downloads")
      .Optional("client", d.Client)
      .Optional("client_mappings", d.ClientMappings)
      .Optional("server", d.Server)
      .Optional("server_mappings", d.ServerMappings)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaFile& f) {
  return json::Fields(j, "logging file")
      .Optional("id", f.ID)
      .Optional("sha1", f.Sha1)
      .Optional("size", f.Size)
      .Optional("url", f.URL)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaClientLogging& c) {
  return json::Fields(j, "client logging")
      .Optional("argument", c.Argument)
      .Optional("file", c.File)
      .Optional("type", c.Type)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLogging& l) {
  return json::Fields(j, "logging").Optional("client", l.Client).Done();
}

// No key is demanded here, so a profile that lacks some is not refused for that; code that depends
// on a value has to test it, as Applies and UsesLegacyArguments do.
Result<> ReadJSON(const nlohmann::json& j, JSONVanilla& v) {
  return json::Fields(j, "version profile")
      .Optional("minecraftArguments", v.MinecraftArguments)
      .Optional("assetIndex", v.AssetIndex)
      .Optional("arguments", v.Arguments)
      .Optional("assets", v.Assets)
      .Optional("downloads", v.Downloads)
      .Optional("id", v.ID)
      .Optional("javaVersion", v.JavaVersion)
      .Optional("libraries", v.Libraries)
      .Optional("logging", v.Logging)
      .Optional("mainClass", v.MainClass)
      .Optional("minimumLauncherVersion", v.MinimumLauncherVersion)
      .Optional("priority", v.Priority)
      .Optional("releaseTime", v.ReleaseTime)
      .Optional("time", v.Time)
      .Optional("type", v.Type)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONFabric& f) {
  // The cast picks the JSONVanilla overload; without it this function would call itself without
  // end. The same object is then read a second time for the one extra key.
  if (auto vanilla = ReadJSON(j, static_cast<JSONVanilla&>(f)); !vanilla) return vanilla;
  return json::Fields(j, "version profile").Optional("inheritsFrom", f.InheritsFrom).Done();
}

net::Downloader JSONVanillaFile::GetDownloader(const Context&) const {
  return {};
}

// Relative to the game root. The ID is joined as it stands, so it must have passed
// CheckProfilePaths first.
std::string JSONVanillaFile::FilePath() const {
  return JoinPath({"assets", "log_configs", ID});
}

// The digest has to convert as well as be there: a file with an unreadable SHA-1 could not be
// verified, so the configuration is treated as absent.
bool JSONVanillaClientLogging::Applies() const {
  return !Argument.empty() && !File.ID.empty() && !File.URL.empty() &&
         convertSha1(File.Sha1.Text()).has_value();
}

std::string JSONVanillaClientLogging::ArgumentFor(const std::string& root) const {
  std::string out = Argument;
  const std::string path = JoinPath({root, File.FilePath()});
  constexpr std::string_view kPath = "${path}";
  // The search resumes behind the inserted path, so a root that itself contains "${path}" is not
  // expanded again and the loop ends. With root "/g" and ID "a.xml", "-Dx=${path}" becomes
  // "-Dx=/g/assets/log_configs/a.xml".
  for (auto at = out.find(kPath); at != std::string::npos; at = out.find(kPath, at + path.size()))
    out.replace(at, kPath.size(), path);
  return out;
}

std::shared_ptr<const net::DownloadInfo> JSONVanilla::ClientJAR() const {
  return std::make_shared<GameJar>(Downloads.Client, ID);
}

// One entry in either modern list is enough to ignore "minecraftArguments". With all three empty
// this is false, and the modern builders run on empty lists.
bool JSONVanilla::UsesLegacyArguments() const {
  return Arguments.Game.empty() && Arguments.Jvm.empty() && !MinecraftArguments.empty();
}

// The older string has no rules, so `env` and its features change nothing for a legacy profile.
std::vector<std::string> JSONVanilla::GameArguments(const RuleEnvironment& env) const {
  if (UsesLegacyArguments()) return LegacyGameArguments(MinecraftArguments);
  return Arguments.BuildGameFlags(env);
}

std::vector<std::string> JSONVanilla::JvmArguments(const RuleEnvironment& env) const {
  // The older form holds game arguments only, so the JVM ones come from a list that does not
  // depend on the profile.
  if (UsesLegacyArguments()) return LegacyJvmArguments();
  return Arguments.BuildJvmFlags(env);
}

}  // namespace orvane::meta
