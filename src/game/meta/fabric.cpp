#include "game/meta/fabric.hpp"

#include <fmt/ranges.h>
#include <sys/stat.h>

#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/provide.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "util/log.hpp"

namespace orvane::meta {

Result<> InstallFabric(const Context& ctx, const std::string& root, const std::string& game,
                       const std::string& loader, const MetaSettings& settings) {
  // The installer runs on the Java of the game version it installs for.
  auto base = LoadVanillaVersion(ctx, game, root, settings);
  if (!base) return Fail(base.error());
  auto jre = runtime::ProvideRuntime(ctx, settings.appFolder, settings.runtime, base->Java());
  if (!jre) return Fail(Wrap(jre.error(), "unable to extact jre: {}", jre.error()));
  auto inUse = runtime::RuntimeInUse::Hold(jre->lockFile);
  if (!inUse) return Fail(Wrap(inUse.error(), "unable to extact jre: {}", inUse.error()));

  std::vector<std::string> args;
  if (!settings.fabricMetaHost.empty())
    args.push_back("-Dorvane.fabric.meta=" + settings.fabricMetaHost);
  args.insert(args.end(), {"-jar", JoinPath({root, "fabric-installer.jar"}), "client", "-dir", root,
                           "-mcversion", game, "-loader", loader});
  log::Debug("ARGS: [{}]", fmt::join(args, " "));

  // Exactly JAVA_HOME: nothing else of the launcher's environment reaches the installer.
  const platform::ProcessOptions process{.program = jre->java,
                                         .arguments = std::move(args),
                                         .environment = {"JAVA_HOME=" + jre->home},
                                         .workingDir = root};
  auto ran = platform::RunProcess(process);
  if (ran && *ran != 0) ran = Result<int>(tl::unexpect, Errorf("exit status {}", *ran));
  if (!ran) return Fail(Wrap(ran.error(), "fabric installer failed: {}", ran.error()));
  return {};
}

Result<FabricVersion> LoadFabricVersion(const Context& ctx, const std::string& id,
                                        const std::string& root, const MetaSettings& settings) {
  auto versions = ParseFabricId(id);
  if (!versions) return Fail(Wrap(versions.error(), "invalid launcher id: {}", versions.error()));
  if (!platform::IsPlainName(id)) {
    Error cause = Errorf("{:?} is not a folder name", id);
    return Fail(Wrap(cause, "invalid launcher id: {}", cause));
  }
  const auto& [loader, game] = *versions;

  if (auto extracted = ExtractFabricInstaller(root, settings.fabricInstallerJar); !extracted)
    return Fail(Wrap(extracted.error(), "extraction failed: {}", extracted.error()));

  const auto profilePath = JoinPath({root, "versions", id, id + ".json"});
  struct stat st {};
  bool installed = false;
  if (::stat(profilePath.c_str(), &st) != 0) {
    if (auto done = InstallFabric(ctx, root, game, loader, settings); !done)
      return Fail(done.error());
    installed = true;
  }

  auto load = [&]() -> Result<JSONFabric> {
    auto profile = LoadFabricProfile(profilePath);
    if (!profile) return Fail(profile.error());
    std::vector<JSONVanillaLibrary> fixed;
    fixed.reserve(profile->Libraries.size());
    for (const auto& lib : profile->Libraries)
      fixed.push_back(lib.fixArtifactURIs(settings.fabricMavenBase));
    profile->Libraries = std::move(fixed);
    if (auto safe = CheckProfilePaths(*profile); !safe) return Fail(safe.error());
    return profile;
  };
  auto profile = load();
  if (!profile) return Fail(profile.error());
  // The loader's libraries carry no digest, so downloading never restores
  // one that has gone from disk: the installer, which fetches them, runs again.
  if (!installed) {
    for (const auto& lib : profile->Libraries) {
      const auto path = JoinPath({root, "libraries", lib.Downloads.Artifact.Path});
      if (lib.Downloads.Artifact.Path.empty() || ::stat(path.c_str(), &st) == 0) continue;
      log::Warning("{} is missing; installing Fabric again", path);
      if (auto done = InstallFabric(ctx, root, game, loader, settings); !done)
        return Fail(done.error());
      profile = load();
      if (!profile) return Fail(profile.error());
      break;
    }
  }

  auto base = LoadVanillaVersion(ctx, profile->InheritsFrom, root, settings);
  if (!base) return Fail(base.error());

  FabricVersion f;
  f.base = std::move(*base);
  f.meta = std::move(*profile);
  f.id = id;
  f.loaderVersion = loader;
  return f;
}

std::vector<std::string> FabricVersion::ArgumentsGame() const {
  auto args = base.ArgumentsGame();
  auto more = meta.Arguments.BuildGameFlags();
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> FabricVersion::ArgumentsJVM() const {
  auto args = base.ArgumentsJVM();
  auto more = meta.Arguments.BuildJvmFlags(base.traits);
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string FabricVersion::ClientJAR() const {
  return JoinPath({base.root, "libraries", "net", "fabricmc", "fabric-loader", loaderVersion,
                   "fabric-loader-" + loaderVersion + ".jar"});
}

std::vector<JSONVanillaLibrary> FabricVersion::ListLibraries() const {
  auto libs = base.ListLibraries();
  libs.insert(libs.end(), meta.Libraries.begin(), meta.Libraries.end());
  return libs;
}

}  // namespace orvane::meta
