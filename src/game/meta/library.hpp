// One "libraries" entry of a version profile: its artifact, native archives,
// rules, and the coordinate fix for entries that carry no download data.
// Which operating system counts as "this system" comes from PlatformTraits.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/meta/artifact.hpp"
#include "platform/traits.hpp"
#include "util/error.hpp"

namespace orvane::meta {

struct JSONVanillaOS {
  std::string Name;
  bool operator==(const JSONVanillaOS&) const = default;
};

struct JSONVanillaLibraryRule {
  std::string Action;  // "allow" or "disallow"
  JSONVanillaOS Os;
  bool operator==(const JSONVanillaLibraryRule&) const = default;
};

struct JSONVanillaNatives {
  std::string Linux;  // classifier names, may hold "${Arch}"
  std::string Osx;
  std::string Windows;
  bool operator==(const JSONVanillaNatives&) const = default;
};

struct JSONVanillaExtract {
  std::vector<std::string> Exclude;
  bool operator==(const JSONVanillaExtract&) const = default;
};

struct JSONVanillaDownloadLibrary {
  JSONVanillaArtifact Artifact;
  std::map<std::string, JSONVanillaArtifact> Classifiers;
  bool operator==(const JSONVanillaDownloadLibrary&) const = default;
};

struct JSONVanillaLibrary {
  JSONVanillaDownloadLibrary Downloads;
  JSONVanillaExtract Extract;
  std::string Name;  // group:artifact:version
  JSONVanillaNatives Natives;
  // Absent (or null) and empty are judged differently: see NativeAllows.
  std::optional<std::vector<JSONVanillaLibraryRule>> Rules;

  bool operator==(const JSONVanillaLibrary&) const = default;

  // Whether the rules allow the library on the traits' operating system.
  bool NativeAllows(const platform::PlatformTraits& traits) const;
  // Whether any of the natives names is set.
  bool hasNatives() const;
  // The native archive for the traits' operating system ("${Arch}" read as
  // "64"); does not look at the rules.
  std::optional<JSONVanillaArtifact> GetNatives(const platform::PlatformTraits& traits) const;
  // A copy whose artifact (or native classifiers) are derived from the
  // coordinates when the profile gave none; `base` ends in "/".
  JSONVanillaLibrary fixArtifactURIs(std::string_view base) const;
};

// group:artifact:version -> (group, artifact, version); any other shape
// gives (name, name, "1.0").
std::tuple<std::string, std::string, std::string> SplitVersions(std::string_view name);

void to_json(nlohmann::json& j, const JSONVanillaLibrary& l);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibrary& l);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibraryRule& r);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaOS& o);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaNatives& n);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaExtract& e);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaDownloadLibrary& d);

}  // namespace orvane::meta
