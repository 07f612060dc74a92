// A Forge or NeoForge game version: the loader's installer fetched from its
// Maven repository and kept, its install profile and version JSON read from
// it, merged with the vanilla version they inherit from. Modern installers
// (1.13 and later) finish with processors once the files are in place;
// older ones (1.7.10 to 1.12.2) only bring the universal jar.
#pragma once

#include <string>

#include "game/loader/forge/install_profile.hpp"
#include "game/loader/zip_reader.hpp"
#include "game/meta/vanilla.hpp"

namespace orvane::loader::forge {

enum class Family { Forge, NeoForge };

// "forge-<game>-<loader>" or "neoforge-<game>-<loader>". A Forge loader
// version that already starts with "<game>-" is taken without it.
std::string VersionId(Family family, const std::string& minecraft, const std::string& loader);

struct ForgeVersion : meta::MinecraftVersion {
  meta::VanillaVersion base;  // the inherited version
  meta::JSONFabric meta;      // the loader's version JSON, libraries located
  // Whether the loader's profile names its own logging ("logging": {} names none).
  bool ownLogging = false;
  std::optional<ModernProfile> profile;  // with its libraries located; none for older installers
  std::string id;
  std::string folder;  // <root>/loaders/<id>: the installer and what is unpacked of it
  meta::MetaSettings settings;

  std::vector<std::string> ArgumentsGame(const meta::FeatureSet& features) const override;
  bool UsesGameFeature(std::string_view feature) const override;
  std::vector<std::string> ArgumentsJVM() const override;
  std::string AssetIndex() const override { return base.AssetIndex(); }
  std::string AssetsDir() const override { return base.AssetsDir(); }
  std::string ClientJAR() const override { return base.ClientJAR(); }
  std::string LibrariesDir() const override { return base.LibrariesDir(); }
  const meta::AssetsList& ListAssets() const override { return base.ListAssets(); }
  std::vector<std::shared_ptr<const net::DownloadInfo>> ListJARs() const override {
    return base.ListJARs();
  }
  // The loader's libraries, then the game's it names no other version of.
  std::vector<meta::JSONVanillaLibrary> ListLibraries() const override;
  std::vector<meta::JSONVanillaLibrary> InstallLibraries() const override;
  Result<> FinishInstall(const Context& ctx, const meta::InstallStep& step) const override;
  std::string MainClass() const override { return meta.MainClass; }
  std::string NativesDir() const override { return base.NativesDir(); }
  std::string RootDir() const override { return base.RootDir(); }
  // The game version: the loaders' ignore lists name the client jar by it.
  std::string VersionName() const override { return base.gameVersion; }
  const meta::JSONVanillaClientLogging& ClientLogging() const override {
    return ownLogging ? meta.Logging.Client : base.ClientLogging();
  }
  runtime::JavaVersion Java() const override { return base.Java(); }
  std::vector<std::string> ProfileFiles() const override;
};

// The install profile and version JSON of a loader, as its installer holds them.
struct LoaderProfiles {
  std::string profile, version;
};

// The loader's side of a version (no base yet) from its profiles, for the
// game version `minecraft`. Libraries with an empty address are put in
// place from `installer`; when it is null (the profiles of a complete
// preparation) they are taken to be there.
Result<ForgeVersion> ReadLoaderProfiles(Family family, const LoaderProfiles& texts,
                                        const std::string& minecraft, const ZipReader* installer,
                                        const std::string& root,
                                        const meta::MetaSettings& settings);

Result<ForgeVersion> LoadForgeVersion(const Context& ctx, Family family, const std::string& id,
                                      const std::string& root, const meta::MetaSettings& settings);

// Builds the version of `id` from the profiles a complete preparation left
// in the game root, checked against `keptDigest`, without any host.
Result<ForgeVersion> ReadForgeVersion(const Context& ctx, Family family, const std::string& id,
                                      const std::string& root, const meta::MetaSettings& settings,
                                      const meta::KeptDigest& keptDigest);

}  // namespace orvane::loader::forge
