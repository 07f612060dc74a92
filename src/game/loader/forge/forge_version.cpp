/*
 * Turns a launcher id into a complete game version by one of two routes that meet in assemble.
 * LoadForgeVersion downloads the installer, reads two profile texts out of it and writes them to
 * the loader's folder; ReadForgeVersion takes those kept texts back after checking their digests
 * and opens no installer. ReadLoaderProfiles then parses the texts and locates the libraries, and
 * assemble adds the vanilla version as base. The ForgeVersion methods answer later queries by
 * combining meta, the loader's side, with base, so both must be filled first.
 */
#include "game/loader/forge/forge_version.hpp"

#include <set>

#include "game/loader/forge/processors.hpp"
#include "game/loader/zip_reader.hpp"
#include "game/meta/fabric.hpp"
#include "game/meta/maven_digest.hpp"
#include "game/meta/paths.hpp"
#include "net/download.hpp"
#include "net/request.hpp"
#include "net/sha1.hpp"
#include "platform/atomic_file.hpp"
#include "platform/beneath.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::loader::forge {

namespace {

using meta::JoinPath;
using meta::JSONVanillaLibrary;

constexpr const char* kInstallerFile = "installer.jar";
constexpr const char* kProfileFile = "install_profile.json";
constexpr const char* kVersionFile = "version.json";

// Neither prefix begins the other, so an id of one family is refused when it is parsed as the
// other.
const char* prefixOf(Family family) {
  return family == Family::Forge ? "forge-" : "neoforge-";
}

const char* nameOf(Family family) {
  return family == Family::Forge ? "Forge" : "NeoForge";
}

struct Versions {
  std::string minecraft, loader;
};

// Splits at the first dash after the prefix: "forge-1.20.1-47.2.0" gives 1.20.1 and 47.2.0, and
// "neoforge-1.21.1-21.1.5-beta" keeps 21.1.5-beta whole as the loader version.
Result<Versions> parseId(Family family, const std::string& id) {
  auto refuse = [&](std::string_view why) {
    Error cause = Errorf("{:?} {}", id, why);
    return Fail(Wrap(cause, "invalid launcher id: {}", cause));
  };
  // The id becomes a folder under loaders, so it must be a single plain name before a path is
  // built from it.
  if (!platform::IsPlainName(id)) return refuse("is not a folder name");
  const std::string_view prefix = prefixOf(family);
  if (!id.starts_with(prefix)) return refuse(fmt::format("does not start with {:?}", prefix));
  const auto rest = std::string_view(id).substr(prefix.size());
  const auto dash = rest.find('-');
  // A dash at the start leaves the game version empty and one at the end the loader version;
  // "forge-1.20.1" has no dash left after its prefix and is refused too.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size())
    return refuse("names no game and loader version");
  return Versions{std::string(rest.substr(0, dash)), std::string(rest.substr(dash + 1))};
}

std::string relativeFile(const std::string& id, const char* name) {
  return JoinPath({"loaders", id, name});
}

// The installer's address in the loader's repository.
std::string installerURL(Family family, const Versions& v, const meta::MetaSettings& settings) {
  // For 1.20.1 and 47.2.0 Forge's folder and file both carry 1.20.1-47.2.0, while NeoForge's carry
  // the loader version alone, so the game version plays no part in its address.
  if (family == Family::Forge) {
    const auto full = v.minecraft + "-" + v.loader;
    return settings.forgeMavenBase + "net/minecraftforge/forge/" + full + "/forge-" + full +
           "-installer.jar";
  }
  return settings.neoforgeMavenBase + "net/neoforged/neoforge/" + v.loader + "/neoforge-" +
         v.loader + "-installer.jar";
}

// Keeps the installer in the loader's folder: fetched again unless it holds
// the digest the repository publishes.
Result<std::string> fetchInstaller(const Context& ctx, Family family, const Versions& v,
                                   const std::string& root, const std::string& folder,
                                   const meta::MetaSettings& settings) {
  const auto url = installerURL(family, v, settings);
  // The digest comes first because the download is validated against it. When it cannot be fetched
  // the call fails, even if an installer is already kept.
  auto sha1 = meta::FetchPublishedSha1(ctx, url);
  if (!sha1) return Fail(sha1.error());
  auto digest = sha1->Raw();
  const auto path = JoinPath({folder, kInstallerFile});
  if (auto made = platform::MakeDirsBeneath(root, folder); !made) return Fail(made.error());
  if (auto got = net::DownloadWithValidation(ctx, url, platform::PathBeneath(root, path), nullptr,
                                             {}, digest);
      !got)
    return Fail(got.error());
  return path;
}

// Writes `text` to `relative` under the root unless it holds it already.
Result<> keep(const std::string& root, const std::string& relative, const std::string& text) {
  const auto path = JoinPath({root, relative});
  // A failed read gives no value, which never equals a text, so a missing file is written like a
  // differing one.
  if (platform::ReadWholeFile(path) == text) return {};
  return platform::ReplaceFileAtomically(platform::PathBeneath(root, path), text, 0644);
}

net::Sha1Digest sha1Of(std::string_view bytes) {
  net::Sha1Hasher hasher;
  hasher.Update(bytes);
  return hasher.Finish();
}

// Puts a library the installer holds in its place under the libraries folder.
Result<JSONVanillaLibrary> fromInstaller(JSONVanillaLibrary lib, const std::string& entry,
                                         const std::string& path, const ZipReader* installer,
                                         const std::string& root) {
  // The path comes from the profile and is joined under the libraries folder below, so it is
  // checked before it is used, whether or not there is an installer to read.
  if (!platform::IsContainedRelativePath(path))
    return Fail("unsafe library path in install profile: {:?}", path);
  auto& artifact = lib.Downloads.Artifact;
  artifact.Path = path;
  artifact.URL.clear();
  // Without an installer nothing is read or written, and the digest and size stay as the profile
  // gave them.
  if (installer == nullptr) return lib;
  auto bytes = installer->Read(entry);
  if (!bytes)
    return Fail(Wrap(bytes.error(), "library {} has no address and is not in the installer: {}",
                     lib.Name, bytes.error()));
  const auto digest = sha1Of(*bytes);
  const auto text = meta::HashSha1::FromDigest(digest);
  // A profile without a digest accepts what the installer holds, and the computed digest is stored
  // below. The comparison comes before the write, so a mismatch leaves the libraries folder
  // untouched.
  if (!artifact.Sha1.Text().empty() && artifact.Sha1 != text)
    return Fail("the installer's {} does not hold the digest its profile names", entry);
  const auto target = JoinPath({root, "libraries", path});
  if (!net::FileHolds(target, digest)) {
    if (auto made = platform::MakeDirsBeneath(root, std::filesystem::path(target).parent_path());
        !made)
      return Fail(made.error());
    if (auto written =
            platform::ReplaceFileAtomically(platform::PathBeneath(root, target), *bytes, 0644);
        !written)
      return Fail(written.error());
  }
  artifact.Sha1 = text;
  artifact.Size = static_cast<std::int64_t>(bytes->size());
  return lib;
}

// The universal jar an older installer holds, and the library that names it.
struct Universal {
  std::string name, entry;
};

// Each library located: those with an empty address from the installer,
// the rest from their repository (the loader's for those that name one, the
// game's for those that do not).
Result<std::vector<JSONVanillaLibrary>> locate(const std::vector<JSONVanillaLibrary>& libraries,
                                               const std::string& loaderBase,
                                               const ZipReader* installer, const std::string& root,
                                               const meta::MetaSettings& settings,
                                               const Universal& universal = {}) {
  std::vector<JSONVanillaLibrary> out;
  for (const auto& lib : libraries) {
    const auto& artifact = lib.Downloads.Artifact;
    Result<JSONVanillaLibrary> placed;
    // Tested before the address, so the installer's copy is used even when the version JSON gives
    // this library a path or an address. Its place is derived from its coordinates. With a modern
    // profile the universal name is empty and this branch is skipped.
    if (!universal.name.empty() && lib.Name == universal.name) {
      const auto maven = meta::ParseMavenName(lib.Name);
      if (!maven) return Fail("{:?} is not a library's coordinates", lib.Name);
      placed = fromInstaller(lib, universal.entry, maven->Path(), installer, root);
    } else if (!artifact.Path.empty() && artifact.URL.empty() && !lib.hasNatives()) {
      // The entry mirrors the repository layout: the path a/b/1.0/b-1.0.jar is read from
      // maven/a/b/1.0/b-1.0.jar. A library with natives takes the branch below even when its
      // address is empty.
      placed = fromInstaller(lib, "maven/" + artifact.Path, artifact.Path, installer, root);
    } else {
      // The base address depends on the single library, so each goes through FixLibraries in a
      // list of its own.
      const auto& base = lib.Url.empty() ? settings.librariesBase : loaderBase;
      for (auto& fixed : meta::FixLibraries({lib}, base, settings.traits))
        out.push_back(std::move(fixed));
      continue;
    }
    if (!placed) return Fail(placed.error());
    out.push_back(std::move(*placed));
  }
  return out;
}

// The published digests of the libraries that give none; a library whose
// repository offers it only packed is refused, naming it.
Result<> fillDigests(const Context& ctx, std::vector<JSONVanillaLibrary>& libraries,
                     const meta::RuleEnvironment& rules) {
  for (auto& lib : libraries) {
    // One library per call ties a failure to the library that caused it, which the message below
    // has to name. The copy goes back into the list only after success.
    std::vector<JSONVanillaLibrary> one = {lib};
    auto filled = meta::FillPublishedDigests(ctx, one, rules);
    if (!filled) {
      const auto* status = filled.error().Find<net::ErrHttpCode>();
      const auto& url = lib.Downloads.Artifact.URL;
      // A 404 alone does not prove a library is packed: a digest must also be published for the
      // same address with .pack.xz added. Other failures are passed on as they came.
      if (status != nullptr && status->Code == 404 && !url.empty() &&
          meta::FetchPublishedSha1(ctx, url + ".pack.xz"))
        return Fail(
            "library {} is offered only packed ({}.pack.xz), which this launcher "
            "does not unpack",
            lib.Name, url);
      return filled;
    }
    lib = std::move(one.front());
  }
  return {};
}

// The install profile in the installer, and the version JSON it names (the
// older profiles hold it).
Result<LoaderProfiles> profilesIn(const ZipReader& installer) {
  LoaderProfiles texts;
  auto profile = installer.Read(kProfileFile);
  if (!profile) return Fail(profile.error());
  texts.profile = std::move(*profile);
  auto install = ParseInstallProfile(texts.profile);
  if (!install) return Fail(install.error());
  // An older profile carries its version JSON inside itself, so the second text is made by dumping
  // that object. Both kinds then end up as the same pair of texts, which can be kept and read back
  // alike.
  if (install->legacy) {
    texts.version = install->legacy->VersionInfo.dump(2);
    return texts;
  }
  auto version = installer.Read(install->modern->Json);
  if (!version) return Fail(version.error());
  texts.version = std::move(*version);
  return texts;
}

// The libraries of an older version JSON the client takes: "clientreq": false
// marks those of the server alone.
nlohmann::json clientLibraries(const nlohmann::json& libraries) {
  // What is not an array goes back unchanged for the later parse to judge, including the null that
  // indexing a missing "libraries" key creates.
  if (!libraries.is_array()) return libraries;
  auto out = nlohmann::json::array();
  for (const auto& lib : libraries) {
    const auto req = lib.is_object() ? lib.find("clientreq") : lib.end();
    // Only an explicit false drops a library; one without the key, or with a value that is not a
    // boolean, stays.
    if (lib.is_object() && req != lib.end() && req->is_boolean() && !req->get<bool>()) continue;
    out.push_back(lib);
  }
  return out;
}

// group:artifact[:classifier]: libraries that differ only in version are one.
std::string libraryKey(const JSONVanillaLibrary& lib) {
  // The version is left out, so org.ow2.asm:asm:9.3 and org.ow2.asm:asm:9.6 share a key, while a
  // jar with a classifier has a different one. Coordinates that do not parse are compared by their
  // whole name.
  const auto name = meta::ParseMavenName(lib.Name);
  if (!name) return lib.Name;
  return name->Group + ":" + name->Artifact + ":" + name->Classifier;
}

// The whole version: the loader's side from the profile texts, then the
// vanilla version it inherits from. `keptDigest` null: fetched as needed.
Result<ForgeVersion> assemble(const Context& ctx, Family family, const std::string& id,
                              const Versions& versions, const std::string& root,
                              const meta::MetaSettings& settings, const LoaderProfiles& texts,
                              const ZipReader* installer, const meta::KeptDigest* keptDigest) {
  auto v = ReadLoaderProfiles(family, texts, versions.minecraft, installer, root, settings);
  if (!v) return Fail(v.error());
  // With kept digests this step is skipped, since looking up published ones would need the
  // network.
  if (keptDigest == nullptr) {
    const auto rules = settings.Rules();
    if (auto filled = fillDigests(ctx, v->meta.Libraries, rules); !filled)
      return Fail(filled.error());
    // InstallLibraries hands out the profile's own libraries, so they need digests as much as
    // those of the version JSON.
    if (v->profile)
      if (auto filled = fillDigests(ctx, v->profile->Libraries, rules); !filled)
        return Fail(filled.error());
  }
  auto base = keptDigest == nullptr
                  ? meta::LoadVanillaVersion(ctx, versions.minecraft, root, settings)
                  : meta::ReadVanillaVersion(ctx, versions.minecraft, root, settings, *keptDigest);
  if (!base) return Fail(base.error());
  // ReadLoaderProfiles leaves base, id and folder unset. ProfileFiles and FinishInstall depend on
  // them, so a version is complete only from here on.
  v->base = std::move(*base);
  v->id = id;
  v->folder = JoinPath({root, "loaders", id});
  return v;
}

}  // namespace

Result<ForgeVersion> ReadLoaderProfiles(Family family, const LoaderProfiles& texts,
                                        const std::string& minecraft, const ZipReader* installer,
                                        const std::string& root,
                                        const meta::MetaSettings& settings) {
  auto install = ParseInstallProfile(texts.profile);
  if (!install) return Fail(install.error());
  auto raw = json::Parse(texts.version);
  if (!raw || !raw->is_object())
    return Fail("unable to read the loader's version JSON: {}",
                raw ? std::string("not an object") : raw.error().Message());
  // Filtered in the raw JSON, before parsing, so libraries for the server alone are never located
  // or given digests.
  if (install->legacy) (*raw)["libraries"] = clientLibraries((*raw)["libraries"]);

  ForgeVersion v;
  if (auto read = meta::ReadJSON(*raw, v.meta); !read)
    return Fail(Wrap(read.error(), "unable to read the loader's version JSON: {}", read.error()));
  // The presence of the key decides, not its content, so this is asked of the raw JSON.
  v.ownLogging = raw->contains("logging");
  // The base is loaded by the game version from the id, so a version JSON that inherits from
  // another one would be joined to the wrong game.
  if (v.meta.InheritsFrom != minecraft)
    return Fail("the {} installer is for {:?}, not {}", nameOf(family), v.meta.InheritsFrom,
                minecraft);
  const auto& loaderBase =
      family == Family::Forge ? settings.forgeMavenBase : settings.neoforgeMavenBase;
  Universal universal;
  // The install section's path holds the coordinates to look for among the libraries, and its file
  // path the entry to read for them.
  if (install->legacy) universal = {install->legacy->Path, install->legacy->FilePath};
  auto libraries = locate(v.meta.Libraries, loaderBase, installer, root, settings, universal);
  if (!libraries) return Fail(libraries.error());
  v.meta.Libraries = std::move(*libraries);
  if (install->modern) {
    // Set for modern profiles only; InstallLibraries and FinishInstall take its absence to mean
    // there is nothing more to do.
    v.profile = std::move(*install->modern);
    auto more = locate(v.profile->Libraries, loaderBase, installer, root, settings);
    if (!more) return Fail(more.error());
    v.profile->Libraries = std::move(*more);
  }
  // CheckProfilePaths takes a whole version JSON, so the profile's libraries are wrapped in an
  // otherwise empty one. It runs after locate to cover the final paths; fromInstaller has a check
  // of its own because it writes files before this point.
  meta::JSONVanilla named;
  named.Libraries = v.profile ? v.profile->Libraries : std::vector<JSONVanillaLibrary>{};
  for (const meta::JSONVanilla* checked : {static_cast<meta::JSONVanilla*>(&v.meta), &named})
    if (auto safe = meta::CheckProfilePaths(*checked); !safe) return Fail(safe.error());
  v.settings = settings;
  return v;
}

// For 1.20.1, the Forge loader versions 47.2.0 and 1.20.1-47.2.0 both give forge-1.20.1-47.2.0,
// the form parseId splits again. A NeoForge loader version is appended as it is.
std::string VersionId(Family family, const std::string& minecraft, const std::string& loader) {
  const auto own = minecraft + "-";
  const bool prefixed = family == Family::Forge && loader.starts_with(own);
  return prefixOf(family) + own + (prefixed ? loader.substr(own.size()) : loader);
}

Result<ForgeVersion> LoadForgeVersion(const Context& ctx, Family family, const std::string& id,
                                      const std::string& root, const meta::MetaSettings& settings) {
  auto versions = parseId(family, id);
  if (!versions) return Fail(versions.error());
  const auto folder = JoinPath({root, "loaders", id});
  auto installerPath = fetchInstaller(ctx, family, *versions, root, folder, settings);
  if (!installerPath)
    return Fail(Wrap(installerPath.error(), "unable to get the {} installer: {}", nameOf(family),
                     installerPath.error()));
  auto installer = ZipReader::Open(*installerPath);
  // An installer that does not open is reported like one whose profiles cannot be read, and both
  // errors carry LoaderSetupFailed. A failed fetch above does not.
  auto texts = installer ? profilesIn(*installer) : Result<LoaderProfiles>(Fail(installer.error()));
  if (!texts)
    return Fail(
        Wrap(texts.error(), "the {} installer is not usable: {}", nameOf(family), texts.error())
            .With(meta::LoaderSetupFailed{}));
  // Kept so that ReadForgeVersion can rebuild this version later. They are written before the
  // libraries are located, so their presence alone does not mean that the preparation was
  // completed.
  for (const auto& [name, text] :
       {std::pair{kProfileFile, &texts->profile}, std::pair{kVersionFile, &texts->version}})
    if (auto kept = keep(root, relativeFile(id, name), *text); !kept)
      return Fail(Wrap(kept.error(), "unable to keep the loader's {}: {}", name, kept.error()));
  return assemble(ctx, family, id, *versions, root, settings, *texts, &*installer, nullptr);
}

Result<ForgeVersion> ReadForgeVersion(const Context& ctx, Family family, const std::string& id,
                                      const std::string& root, const meta::MetaSettings& settings,
                                      const meta::KeptDigest& keptDigest) {
  auto versions = parseId(family, id);
  if (!versions) return Fail(versions.error());
  LoaderProfiles texts;
  for (const auto& [name, text] :
       {std::pair{kProfileFile, &texts.profile}, std::pair{kVersionFile, &texts.version}}) {
    const auto relative = relativeFile(id, name);
    // Each text must pass its digest check before it is read, and the first that fails ends the
    // call.
    if (auto right = meta::KeptFileDigest(root, relative, keptDigest); !right)
      return Fail(right.error());
    *text = platform::ReadWholeFile(JoinPath({root, relative})).value_or("");
  }
  // The null installer keeps fromInstaller from touching files, and the digests passed here make
  // assemble read the vanilla version instead of loading it.
  return assemble(ctx, family, id, *versions, root, settings, texts, nullptr, &keptDigest);
}

// The paths are relative to the game root, the loader's two ahead of the base's. ReadForgeVersion
// checks the same two files, and both sides build the names with relativeFile, so they must stay
// in step.
std::vector<std::string> ForgeVersion::ProfileFiles() const {
  auto files = base.ProfileFiles();
  files.insert(files.begin(), {relativeFile(id, kProfileFile), relativeFile(id, kVersionFile)});
  return files;
}

std::vector<std::string> ForgeVersion::ArgumentsGame(const meta::FeatureSet& features) const {
  // An older loader's "minecraftArguments" are the whole command line.
  if (meta.UsesLegacyArguments()) return meta.GameArguments(base.Rules(features));
  // Newer profiles only add to the vanilla arguments, so those come first and the loader's follow,
  // chosen by the same rules and features.
  auto args = base.ArgumentsGame(features);
  auto more = meta.Arguments.BuildGameFlags(base.Rules(features));
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Mirrors ArgumentsGame: with legacy arguments the base's are not on the command line, so the
// features they use do not count.
bool ForgeVersion::UsesGameFeature(std::string_view feature) const {
  return (!meta.UsesLegacyArguments() && base.UsesGameFeature(feature)) ||
         meta.Arguments.UsesGameFeature(feature);
}

// Unlike the game arguments, the base's JVM arguments are used with older loaders too.
std::vector<std::string> ForgeVersion::ArgumentsJVM() const {
  auto args = base.ArgumentsJVM();
  auto more = meta.Arguments.BuildJvmFlags(base.Rules());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Where both sides name a library the loader's wins: with asm 9.6 in meta and 9.3 in base, only
// 9.6 is listed. The set is not extended in the second loop, so base libraries that share a key
// with each other all stay, such as two versions under different rules.
std::vector<JSONVanillaLibrary> ForgeVersion::ListLibraries() const {
  std::vector<JSONVanillaLibrary> libs = meta.Libraries;
  std::set<std::string> named;
  for (const auto& lib : libs) named.insert(libraryKey(lib));
  for (const auto& lib : base.ListLibraries())
    if (!named.contains(libraryKey(lib))) libs.push_back(lib);
  return libs;
}

// Leaves out what ListLibraries already covers, compared by file path and not by key, because the
// processors may need another version of a library the game uses.
std::vector<JSONVanillaLibrary> ForgeVersion::InstallLibraries() const {
  if (!profile) return {};
  std::set<std::string> paths;
  for (const auto& lib : ListLibraries()) paths.insert(lib.Downloads.Artifact.Path);
  std::vector<JSONVanillaLibrary> out;
  for (const auto& lib : profile->Libraries)
    if (!paths.contains(lib.Downloads.Artifact.Path)) out.push_back(lib);
  return out;
}

// Needs the client jar, the libraries and the installer in place, since the processors get them as
// paths. The installer is expected where fetchInstaller keeps it; nothing here fetches it.
Result<> ForgeVersion::FinishInstall(const Context& ctx, const meta::InstallStep& step) const {
  if (!profile) return {};
  ProcessorEnvironment env{.root = base.RootDir(),
                           .librariesDir = base.LibrariesDir(),
                           .minecraftJar = base.ClientJAR(),
                           .minecraftVersion = base.gameVersion,
                           .installer = JoinPath({folder, kInstallerFile}),
                           .workDir = JoinPath({folder, "unpacked"}),
                           .data = profile->Data};
  return RunClientProcessors(ctx, profile->Processors, env, Java(), settings, step);
}

}  // namespace orvane::loader::forge
