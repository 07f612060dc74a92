// A vanilla game version: the manifest lookup, the version profile and its
// asset index, cached in the game root and checked by SHA-1.
#pragma once

#include <string>

#include "game/meta/minecraft_version.hpp"
#include "game/meta/profile_json.hpp"

namespace orvane::meta {

// The one error value for a version the manifest does not list.
const Error& ErrVersionDoesNotExist();

struct VanillaVersion : MinecraftVersion {
  JSONVanilla meta;  // libraries in fixed form
  AssetsList assets;
  std::string gameVersion;  // the version the caller asked for
  std::string root;
  platform::PlatformTraits traits;
  std::string osVersion;

  // What rules are judged against for this version.
  RuleEnvironment Rules(FeatureSet features = {}) const;

  std::vector<std::string> ArgumentsGame(const FeatureSet& features) const override;
  bool UsesGameFeature(std::string_view feature) const override;
  std::vector<std::string> ArgumentsJVM() const override;
  std::string AssetIndex() const override;
  std::string AssetsDir() const override;
  std::string ClientJAR() const override;
  std::string LibrariesDir() const override;
  const AssetsList& ListAssets() const override;
  std::vector<std::shared_ptr<const net::DownloadInfo>> ListJARs() const override;
  std::vector<JSONVanillaLibrary> ListLibraries() const override;
  std::string MainClass() const override;
  std::string NativesDir() const override;
  std::string RootDir() const override;
  std::string VersionName() const override;
  const JSONVanillaClientLogging& ClientLogging() const override { return meta.Logging.Client; }
  runtime::JavaVersion Java() const override {
    return runtime::ChooseJava(meta.JavaVersion, meta.ReleaseTime);
  }
  std::vector<std::string> ProfileFiles() const override;
};

// Fetches the version manifest, retrying up to ten more times.
Result<VersionJSON> FetchVersionManifest(const Context& ctx, const MetaSettings& settings);

// Finds `version` in the manifest and makes sure `path` holds its profile.
Result<JSONVanilla> FetchVanillaProfile(const VersionJSON& manifest, const Context& ctx,
                                        const std::string& version, const std::string& path);

// Builds the vanilla profile of an exact manifest id in the game root `root`.
Result<VanillaVersion> LoadVanillaVersion(const Context& ctx, const std::string& version,
                                          const std::string& root, const MetaSettings& settings);

// The digest `keptDigest` gives for `relative`, once the file of that name
// under the game root `root` is found to hold it.
Result<net::Sha1Digest> KeptFileDigest(const std::string& root, const std::string& relative,
                                       const KeptDigest& keptDigest);

// Builds the vanilla profile of `version` from the files in the game root,
// checked against `keptDigest`, without the metadata hosts.
Result<VanillaVersion> ReadVanillaVersion(const Context& ctx, const std::string& version,
                                          const std::string& root, const MetaSettings& settings,
                                          const KeptDigest& keptDigest);

// Refuses a profile whose names would reach outside the game root when
// joined to it: the profile and asset index ids, the library paths.
Result<> CheckProfilePaths(const JSONVanilla& profile);

}  // namespace orvane::meta
