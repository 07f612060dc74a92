#include "game/loader/loaders.hpp"

#include <array>

#include "game/loader/forge/forge_version.hpp"
#include "game/meta/fabric.hpp"
#include "game/meta/vanilla.hpp"

namespace orvane::loader {

namespace {

template <class Version>
Result<VersionPtr> shared(Result<Version> version) {
  if (!version) return Fail(version.error());
  return std::make_shared<const Version>(std::move(*version));
}

template <forge::Family family>
constexpr Loader forgeFamily(LoaderKind kind) {
  return Loader{
      .kind = kind,
      .hasManifest = true,
      .versionId =
          [](const std::string& minecraft, const std::string& loader) {
            return forge::VersionId(family, minecraft, loader);
          },
      .load =
          [](const Context& ctx, const std::string& id, const std::string& root,
             const meta::MetaSettings& settings) {
            return shared(forge::LoadForgeVersion(ctx, family, id, root, settings));
          },
      .readKept =
          [](const Context& ctx, const std::string& id, const std::string& root,
             const meta::MetaSettings& settings, const meta::KeptDigest& keptDigest) {
            return shared(forge::ReadForgeVersion(ctx, family, id, root, settings, keptDigest));
          },
  };
}

const std::array kLoaders = {
    Loader{
        .kind = LoaderKind::Vanilla,
        .hasManifest = false,
        .versionId = [](const std::string& minecraft, const std::string&) { return minecraft; },
        .load =
            [](const Context& ctx, const std::string& id, const std::string& root,
               const meta::MetaSettings& settings) {
              return shared(meta::LoadVanillaVersion(ctx, id, root, settings));
            },
        .readKept =
            [](const Context& ctx, const std::string& id, const std::string& root,
               const meta::MetaSettings& settings, const meta::KeptDigest& keptDigest) {
              return shared(meta::ReadVanillaVersion(ctx, id, root, settings, keptDigest));
            },
    },
    Loader{
        .kind = LoaderKind::Fabric,
        .hasManifest = true,
        .versionId =
            [](const std::string& minecraft, const std::string& loader) {
              return "fabric-loader-" + loader + "-" + minecraft;
            },
        .load =
            [](const Context& ctx, const std::string& id, const std::string& root,
               const meta::MetaSettings& settings) {
              return shared(meta::LoadFabricVersion(ctx, id, root, settings));
            },
        .readKept =
            [](const Context& ctx, const std::string& id, const std::string& root,
               const meta::MetaSettings& settings, const meta::KeptDigest& keptDigest) {
              return shared(meta::ReadFabricVersion(ctx, id, root, settings, keptDigest));
            },
    },
    forgeFamily<forge::Family::Forge>(LoaderKind::Forge),
    forgeFamily<forge::Family::NeoForge>(LoaderKind::NeoForge),
};

}  // namespace

Result<const Loader*> FindLoader(LoaderKind kind) {
  for (const auto& loader : kLoaders)
    if (loader.kind == kind) return &loader;
  return Fail("unknown launcher kind: {}", LoaderKindName(kind));
}

}  // namespace orvane::loader
