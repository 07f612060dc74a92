// One "libraries" entry of a version profile: its artifact, native archives,
// rules, and the coordinate fix for entries that carry no download data.
// Which operating system counts as "this system" comes from PlatformTraits.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/meta/artifact.hpp"
#include "game/meta/rules.hpp"
#include "platform/traits.hpp"
#include "util/error.hpp"

namespace orvane::meta {

struct JSONVanillaNatives {
  std::string Linux;  // classifier names, may hold "${Arch}" or "${arch}"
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
  std::string Name;  // group:artifact:version[:classifier]
  JSONVanillaNatives Natives;
  // Absent (or null) and empty are judged differently: see NativeAllows.
  std::optional<std::vector<Rule>> Rules;
  // Fabric profiles name each library's Maven repository and may give the
  // artifact's digest and size beside the name.
  std::string Url;
  HashSha1 Sha1;
  std::int64_t Size = 0;

  bool operator==(const JSONVanillaLibrary&) const = default;

  // Whether the rules allow the library on this system; no rules allow it.
  bool NativeAllows(const RuleEnvironment& env) const;
  // Whether any of the natives names is set.
  bool hasNatives() const;
  // The classifier of the native archive for the traits' operating system
  // ("${Arch}" and "${arch}" read as the traits' bits); empty when none.
  std::string NativesClassifier(const platform::PlatformTraits& traits) const;
  // The native archive of that classifier; does not look at the rules.
  std::optional<JSONVanillaArtifact> GetNatives(const platform::PlatformTraits& traits) const;
  // A copy whose artifact (or native classifiers) are derived from the
  // coordinates when the profile gave none; `base` ends in "/". A library
  // that gives its own digest and an http(s) "url" is fetched from there.
  JSONVanillaLibrary fixArtifactURIs(std::string_view base,
                                     const platform::PlatformTraits& traits) const;
  // Whether fixArtifactURIs can name its files: download data given, or
  // plain group:artifact:version coordinates, or a classifier on a library
  // that names its own repository.
  bool CanLocate() const;
};

struct MavenName {
  std::string Group, Artifact, Version, Classifier;
  std::string Extension = "jar";
  bool operator==(const MavenName&) const = default;
  // group/as/path/artifact/version/artifact-version[-classifier].<extension>
  std::string Path() const;
};

// group:artifact:version[:classifier][@extension], every piece non-empty.
std::optional<MavenName> ParseMavenName(std::string_view name);

// The libraries of a profile with fixArtifactURIs applied; those it cannot
// locate are left out with a log line.
std::vector<JSONVanillaLibrary> FixLibraries(const std::vector<JSONVanillaLibrary>& libraries,
                                             std::string_view base,
                                             const platform::PlatformTraits& traits);

void to_json(nlohmann::json& j, const JSONVanillaLibrary& l);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibrary& l);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaNatives& n);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaExtract& e);
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaDownloadLibrary& d);

}  // namespace orvane::meta
