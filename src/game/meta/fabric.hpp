// A Fabric game version: the loader profile the Fabric installer writes into
// the game root (running the installer once when it is missing), merged
// with the vanilla version it inherits from.
#pragma once

#include <string>
#include <tuple>

#include "game/meta/vanilla.hpp"

namespace orvane::meta {

struct FabricVersion : MinecraftVersion {
  VanillaVersion base;  // the inherited version; answers what fabric does not define
  JSONFabric meta;      // libraries in fixed form
  std::string id;
  std::string loaderVersion;

  std::vector<std::string> ArgumentsGame(const FeatureSet& features) const override;
  bool UsesGameFeature(std::string_view feature) const override;
  std::vector<std::string> ArgumentsJVM() const override;
  std::string AssetIndex() const override { return base.AssetIndex(); }
  std::string AssetsDir() const override { return base.AssetsDir(); }
  std::string ClientJAR() const override;
  std::string LibrariesDir() const override { return base.LibrariesDir(); }
  const AssetsList& ListAssets() const override { return base.ListAssets(); }
  std::vector<std::shared_ptr<const net::DownloadInfo>> ListJARs() const override {
    return base.ListJARs();
  }
  std::vector<JSONVanillaLibrary> ListLibraries() const override;
  std::string MainClass() const override { return meta.MainClass; }
  std::string NativesDir() const override { return base.NativesDir(); }
  std::string RootDir() const override { return base.RootDir(); }
  std::string VersionName() const override { return base.VersionName(); }
  const JSONVanillaClientLogging& ClientLogging() const override { return base.ClientLogging(); }
  runtime::JavaVersion Java() const override { return base.Java(); }
  std::vector<std::string> ProfileFiles() const override;
};

// "fabric-loader-<a>.<b>.<c>-<d>.<e>.<f>" -> (loader version, game version),
// each printed again as three decimal numbers.
Result<std::tuple<std::string, std::string>> ParseFabricId(std::string_view id);

// Writes the installer archive to <root>/fabric-installer.jar unless a file
// stands there already.
Result<> ExtractFabricInstaller(const std::string& root, std::string_view installerJar);

// Runs the installer on the provided Java runtime for one game and loader
// version in the game root.
Result<> InstallFabric(const Context& ctx, const std::string& root, const std::string& game,
                       const std::string& loader, const MetaSettings& settings);

Result<JSONFabric> LoadFabricProfile(const std::string& path);

Result<FabricVersion> LoadFabricVersion(const Context& ctx, const std::string& id,
                                        const std::string& root, const MetaSettings& settings);

// Builds the version of `id` from the loader and game profiles in the game
// root, checked against `keptDigest`, without the metadata hosts or the
// installer.
Result<FabricVersion> ReadFabricVersion(const Context& ctx, const std::string& id,
                                        const std::string& root, const MetaSettings& settings,
                                        const KeptDigest& keptDigest);

}  // namespace orvane::meta
