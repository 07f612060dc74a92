// The one place that dispatches on the loader kind: for each kind, how its
// modpacks name their game version and how that version is built. Adding a
// loader means an entry here and a folder of its own beside this file.
#pragma once

#include <memory>
#include <string>

#include "game/loader/loader_kind.hpp"
#include "game/meta/minecraft_version.hpp"

namespace orvane::loader {

using VersionPtr = std::shared_ptr<const meta::MinecraftVersion>;

struct Loader {
  LoaderKind kind;
  // Whether its modpacks have files of their own (a manifest) to fetch.
  bool hasManifest;
  // The version id a modpack's game and loader versions resolve by; a
  // folder name of the game root once checked.
  std::string (*versionId)(const std::string& minecraft, const std::string& loader);
  // Builds the version of `id` in the game root `root`, fetching what it needs.
  Result<VersionPtr> (*load)(const Context& ctx, const std::string& id, const std::string& root,
                             const meta::MetaSettings& settings);
  // Builds it from the profile files a complete preparation left in the root.
  Result<VersionPtr> (*readKept)(const Context& ctx, const std::string& id, const std::string& root,
                                 const meta::MetaSettings& settings,
                                 const meta::KeptDigest& keptDigest);
};

// The loader of `kind`; "unknown launcher kind: <name or number>" for a kind
// this launcher does not have.
Result<const Loader*> FindLoader(LoaderKind kind);

}  // namespace orvane::loader
