/*
 * Turns a Fabric version id into a FabricVersion that overlays a loader profile on the vanilla
 * version it inherits from. LoadFabricVersion checks the id, extracts the installer, runs it when
 * the profile is missing, completes library digests and loads the base. ReadFabricVersion takes a
 * shorter path over files already in the root, checking them against kept digests. Both end in
 * assemble, and the FabricVersion methods then answer from the base, the profile or both.
 */
#include "game/meta/fabric.hpp"

#include <fmt/ranges.h>

#include <filesystem>

#include "game/meta/maven_digest.hpp"
#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/provide.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {

// The loader and game versions of `id`, which must also be a folder name.
Result<std::tuple<std::string, std::string>> checkedId(const std::string& id) {
  // Parsing alone does not bound the id, because the scan ignores text after the sixth number:
  // "fabric-loader-0.14.21-1.20.1/x" parses. The folder name check has to follow, since the id
  // becomes part of a path in profileFile.
  auto versions = ParseFabricId(id);
  if (!versions) return Fail(Wrap(versions.error(), "invalid launcher id: {}", versions.error()));
  if (!platform::IsPlainName(id)) {
    Error cause = Errorf("{:?} is not a folder name", id);
    return Fail(Wrap(cause, "invalid launcher id: {}", cause));
  }
  return versions;
}

// Relative to the game root, so callers can join it to the root or hand it on as a kept file's
// name. Id "a" gives versions, a, a.json.
std::string profileFile(const std::string& id) {
  return JoinPath({"versions", id, id + ".json"});
}

// The loader profile at `path`, its libraries in fixed form and its names
// checked.
Result<JSONFabric> loadCheckedProfile(const std::string& path, const MetaSettings& settings) {
  auto profile = LoadFabricProfile(path);
  if (!profile) return Fail(profile.error());
  // Libraries are fixed before the path check because fixing derives new paths from the
  // coordinates, and those must be checked too.
  profile->Libraries = FixLibraries(profile->Libraries, settings.fabricMavenBase, settings.traits);
  if (auto safe = CheckProfilePaths(*profile); !safe) return Fail(safe.error());
  return profile;
}

// The id and loader version are stored apart from the profile: ProfileFiles and ClientJAR build
// their paths from them.
FabricVersion assemble(VanillaVersion base, JSONFabric profile, const std::string& id,
                       const std::string& loader) {
  FabricVersion f;
  f.base = std::move(base);
  f.meta = std::move(profile);
  f.id = id;
  f.loaderVersion = loader;
  return f;
}

}  // namespace

// Expects fabric-installer.jar to be in the root already; LoadFabricVersion extracts it before
// calling this.
Result<> InstallFabric(const Context& ctx, const std::string& root, const std::string& game,
                       const std::string& loader, const MetaSettings& settings) {
  // The installer runs on the Java of the game version it installs for.
  auto base = LoadVanillaVersion(ctx, game, root, settings);
  if (!base) return Fail(base.error());
  auto jre = runtime::ProvideRuntime(ctx, settings.appFolder, settings.runtime, base->Java());
  if (!jre) return Fail(Wrap(jre.error(), "unable to extact jre: {}", jre.error()));
  // Held in a local until the function returns, so the hold on the runtime's lock file covers the
  // whole installer run.
  auto inUse = runtime::RuntimeInUse::Hold(jre->lockFile);
  if (!inUse) return Fail(Wrap(inUse.error(), "unable to extact jre: {}", inUse.error()));

  std::vector<std::string> args;
  // A JVM option has to stand before -jar; anything after the archive name goes to the installer
  // as its own argument.
  if (!settings.fabricMetaHost.empty())
    args.push_back("-Dorvane.fabric.meta=" + settings.fabricMetaHost);
  args.insert(args.end(), {"-jar", JoinPath({root, "fabric-installer.jar"}), "client", "-dir", root,
                           "-mcversion", game, "-loader", loader});
  // Logged here because the arguments are moved into the process options just below.
  log::Debug("ARGS: [{}]", fmt::join(args, " "));

  // Exactly JAVA_HOME: nothing else of the launcher's environment reaches the installer.
  const platform::ProcessOptions process{.program = jre->java,
                                         .arguments = std::move(args),
                                         .environment = {"JAVA_HOME=" + jre->home},
                                         .workingDir = root};
  auto ran = platform::RunProcess(process);
  // A non-zero exit becomes an error, so a failed start and a failed run share the one report
  // below. Exit code 1 reads as "exit status 1".
  if (ran && *ran != 0) ran = Result<int>(tl::unexpect, Errorf("exit status {}", *ran));
  if (!ran)
    return Fail(
        Wrap(ran.error(), "fabric installer failed: {}", ran.error()).With(LoaderSetupFailed{}));
  return {};
}

Result<FabricVersion> LoadFabricVersion(const Context& ctx, const std::string& id,
                                        const std::string& root, const MetaSettings& settings) {
  auto versions = checkedId(id);
  if (!versions) return Fail(versions.error());
  // These are references into versions, in the order loader, then game.
  const auto& [loader, game] = *versions;

  // Done on every load, even when the profile exists and the installer will not run.
  if (auto extracted = ExtractFabricInstaller(root, settings.fabricInstallerJar); !extracted)
    return Fail(Wrap(extracted.error(), "extraction failed: {}", extracted.error())
                    .With(LoaderSetupFailed{}));

  const auto profilePath = JoinPath({root, profileFile(id)});
  std::error_code ec;
  // With the error code overload a failed lookup does not throw; it counts as a missing profile
  // and leads to the installer.
  if (!std::filesystem::exists(profilePath, ec)) {
    if (auto done = InstallFabric(ctx, root, game, loader, settings); !done)
      return Fail(done.error());
  }

  // Read from disk in either case. If the installer succeeded without writing this path, the load
  // fails here.
  auto profile = loadCheckedProfile(profilePath, settings);
  if (!profile) return Fail(profile.error());
  // Runs after the libraries are fixed, as it needs their derived URLs, and before the base is
  // loaded, so it covers the profile's own libraries only.
  if (auto digests = FillPublishedDigests(ctx, profile->Libraries, settings.Rules()); !digests)
    return Fail(digests.error());

  // The parent is the one the profile names, not the game version parsed from the id.
  auto base = LoadVanillaVersion(ctx, profile->InheritsFrom, root, settings);
  if (!base) return Fail(base.error());
  return assemble(std::move(*base), std::move(*profile), id, loader);
}

Result<FabricVersion> ReadFabricVersion(const Context& ctx, const std::string& id,
                                        const std::string& root, const MetaSettings& settings,
                                        const KeptDigest& keptDigest) {
  auto versions = checkedId(id);
  if (!versions) return Fail(versions.error());
  const auto relative = profileFile(id);
  // The digest is checked before the profile is parsed, so a file that fails the check has no say
  // in which base version is read.
  if (auto right = KeptFileDigest(root, relative, keptDigest); !right) return Fail(right.error());
  auto profile = loadCheckedProfile(JoinPath({root, relative}), settings);
  if (!profile) return Fail(profile.error());
  // The same keptDigest goes down to the vanilla version, so one source of digests serves the
  // whole chain.
  auto base = ReadVanillaVersion(ctx, profile->InheritsFrom, root, settings, keptDigest);
  if (!base) return Fail(base.error());
  return assemble(std::move(*base), std::move(*profile), id, std::get<0>(*versions));
}

// The loader profile comes first, followed by the files of the version it inherits from.
std::vector<std::string> FabricVersion::ProfileFiles() const {
  auto files = base.ProfileFiles();
  files.insert(files.begin(), profileFile(id));
  return files;
}

// The loader's own arguments follow the inherited version's, in the form
// the Fabric profile gives them.
std::vector<std::string> FabricVersion::ArgumentsGame(const FeatureSet& features) const {
  auto args = base.ArgumentsGame(features);
  // Both argument lists are judged with the same features, so a feature switches on its arguments
  // in the base and in the profile alike.
  auto more = meta.Arguments.BuildGameFlags(base.Rules(features));
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool FabricVersion::UsesGameFeature(std::string_view feature) const {
  return base.UsesGameFeature(feature) || meta.Arguments.UsesGameFeature(feature);
}

std::vector<std::string> FabricVersion::ArgumentsJVM() const {
  auto args = base.ArgumentsJVM();
  auto more = meta.Arguments.BuildJvmFlags(base.Rules());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Names the loader's archive under libraries, not the vanilla client's. Loader 0.14.21 ends in
// fabric-loader/0.14.21/fabric-loader-0.14.21.jar. The path is only computed; whether the file
// exists is not looked at.
std::string FabricVersion::ClientJAR() const {
  return JoinPath({base.root, "libraries", "net", "fabricmc", "fabric-loader", loaderVersion,
                   "fabric-loader-" + loaderVersion + ".jar"});
}

// Inherited libraries come first and the profile's are appended as they are. Nothing is merged by
// name, so a library listed in both appears twice.
std::vector<JSONVanillaLibrary> FabricVersion::ListLibraries() const {
  auto libs = base.ListLibraries();
  libs.insert(libs.end(), meta.Libraries.begin(), meta.Libraries.end());
  return libs;
}

}  // namespace orvane::meta
