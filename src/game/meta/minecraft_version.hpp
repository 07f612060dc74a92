// A resolved game version, vanilla or Fabric, and the one entry point that
// builds it. Paths are absolute or relative to the game root as noted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/loader/loader_kind.hpp"
#include "game/meta/assets.hpp"
#include "game/meta/library.hpp"
#include "game/meta/profile_json.hpp"
#include "game/meta/rules.hpp"
#include "game/meta/settings.hpp"
#include "game/runtime/java_version.hpp"
#include "net/download_info.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// Payload of the error when the loader cannot be set up: its installer could
// not be written or read, or failed.
struct LoaderSetupFailed {};

// Told before each installation step: how many have run, and how many run in all.
using InstallStep = std::function<void(std::size_t done, std::size_t total)>;

class MinecraftVersion {
 public:
  virtual ~MinecraftVersion() = default;
  // The game arguments with the rule entries that `features` switch on.
  virtual std::vector<std::string> ArgumentsGame(const FeatureSet& features) const = 0;
  // Whether some game argument rule asks for `feature`.
  virtual bool UsesGameFeature(std::string_view feature) const = 0;
  virtual std::vector<std::string> ArgumentsJVM() const = 0;
  virtual std::string AssetIndex() const = 0;
  virtual std::string AssetsDir() const = 0;
  virtual std::string ClientJAR() const = 0;
  virtual std::string LibrariesDir() const = 0;
  virtual const AssetsList& ListAssets() const = 0;
  // Items with paths relative to RootDir.
  virtual std::vector<std::shared_ptr<const net::DownloadInfo>> ListJARs() const = 0;
  virtual std::vector<JSONVanillaLibrary> ListLibraries() const = 0;
  virtual std::string MainClass() const = 0;
  virtual std::string NativesDir() const = 0;
  virtual std::string RootDir() const = 0;
  virtual std::string VersionName() const = 0;
  // The logging configuration the profile gives the game.
  virtual const JSONVanillaClientLogging& ClientLogging() const = 0;
  // The Java the game runs on.
  virtual runtime::JavaVersion Java() const = 0;
  // Libraries the installation needs (a loader's processors, its runtime
  // jars that the game finds by itself) that are not on the class path.
  virtual std::vector<JSONVanillaLibrary> InstallLibraries() const { return {}; }
  // What installs the version once its files are in place (a loader's
  // processors); telling `step` as each step starts.
  virtual Result<> FinishInstall(const Context&, const InstallStep&) const { return {}; }
  // The profile files the version was read from, relative to RootDir; a start
  // without the metadata hosts reads them again (ReadKeptVersion).
  virtual std::vector<std::string> ProfileFiles() const = 0;
};

// The game root: <user cache>/<appFolder>/minecraft, joined with "/".
Result<std::string> GameRootDir(const std::string& appFolder);

// Resolves `version` (the id the kind's loader names it by: a manifest id
// for Vanilla, "fabric-loader-0.15.11-1.20.1" for Fabric) in the game root,
// creating the root and its launcher_profiles.json first.
Result<std::shared_ptr<const MinecraftVersion>> ResolveMcVersion(const Context& ctx,
                                                                 loader::LoaderKind kind,
                                                                 const std::string& version,
                                                                 const MetaSettings& settings);

// The digest a kept preparation holds for a file under the game root, by its
// path relative to the root; nothing when it holds none.
using KeptDigest = std::function<std::optional<net::Sha1Digest>(const std::string& relative)>;

// Resolves `version` from the profile files a complete preparation left in
// the game root, without the metadata hosts. Each profile file must hold the
// digest `keptDigest` gives for it; any other is refused, not fetched.
Result<std::shared_ptr<const MinecraftVersion>> ReadKeptVersion(const Context& ctx,
                                                                loader::LoaderKind kind,
                                                                const std::string& version,
                                                                const MetaSettings& settings,
                                                                const KeptDigest& keptDigest);

}  // namespace orvane::meta
