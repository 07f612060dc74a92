// The install_profile.json of a Forge or NeoForge installer. Two shapes: the
// installers since 1.13 (format versions 0 and 1) name the version JSON inside the
// installer, the data the processors are filled from, the processors and the
// libraries they need; the older ones (1.7.10 to 1.12.2) hold "install",
// which names the universal jar inside the installer, and "versionInfo",
// the version JSON itself.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/meta/library.hpp"
#include "util/error.hpp"

namespace orvane::loader::forge {

struct Processor {
  std::string Jar;  // coordinates of the jar whose Main-Class runs
  std::vector<std::string> Classpath;
  std::vector<std::string> Args;
  // Output path -> its SHA-1, both still to be filled like the arguments.
  std::map<std::string, std::string> Outputs;
  // No sides: every side runs it.
  std::optional<std::vector<std::string>> Sides;

  bool RunsOnClient() const;
};

Result<> ReadJSON(const nlohmann::json& j, Processor& p);

// A "data" entry's two sides; only the client's is kept.
struct SidedValue;
Result<> ReadJSON(const nlohmann::json& j, SidedValue& v);

struct ModernProfile {
  int FormatVersion = 0;  // the profile's "spec"
  std::string Version;    // the version id the installer installs
  std::string Json;       // the version JSON's entry in the installer ("/version.json")
  std::string Minecraft;  // the game version it installs on
  std::map<std::string, std::string> Data;  // the client's value of each entry
  std::vector<Processor> Processors;
  std::vector<meta::JSONVanillaLibrary> Libraries;
};

struct LegacyProfile {
  std::string Path;       // coordinates of the universal jar, as a library
  std::string FilePath;   // the universal jar's entry in the installer
  std::string Minecraft;  // the game version it installs on
  nlohmann::json VersionInfo;
};

// Which shape a profile is and what it holds. Format versions above 1 are refused.
struct InstallProfile {
  std::optional<ModernProfile> modern;
  std::optional<LegacyProfile> legacy;
};

Result<InstallProfile> ParseInstallProfile(std::string_view text);

}  // namespace orvane::loader::forge
