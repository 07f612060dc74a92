/*
 * Builds a vanilla version and answers questions about it from the decoded profile, the asset
 * index and the game root. LoadVanillaVersion goes from the manifest to the profile, whose digest
 * is taken from its address, while ReadVanillaVersion starts from a profile file already in the
 * root and proves it against a kept digest. Both paths meet in completeVersion, which adjusts the
 * libraries, checks the names used as paths and obtains the asset index. Only the first path then
 * asks for published library digests. The accessors rely on the fields completeVersion sets.
 */
#include "game/meta/vanilla.hpp"

#include "game/meta/maven_digest.hpp"
#include "game/meta/paths.hpp"
#include "net/download.hpp"
#include "net/request.hpp"
#include "net/retry.hpp"
#include "platform/beneath.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {
constexpr const char* kVersionName = "brindmoor";
constexpr const char* kManifestPath = "/mc/game/version_manifest.json";
}  // namespace

const Error& ErrVersionDoesNotExist() {
  static const Error err("version doesn't exist");
  return err;
}

// Refuses a profile whose names could lead outside the game folders once joined to a path. IDs
// must be single plain names, while library paths may have folders but must stay relative and
// contained. Empty values pass, as they stand for something the profile does not name.
Result<> CheckProfilePaths(const JSONVanilla& profile) {
  auto refuse = [](std::string_view what, std::string_view value) {
    return Fail("unsafe {} in version profile: {:?}", what, value);
  };
  if (!profile.ID.empty() && !platform::IsPlainName(profile.ID)) return refuse("id", profile.ID);
  if (!profile.AssetIndex.ID.empty() && !platform::IsPlainName(profile.AssetIndex.ID))
    return refuse("asset index id", profile.AssetIndex.ID);
  if (const auto& logging = profile.Logging.Client.File.ID;
      !logging.empty() && !platform::IsPlainName(logging))
    return refuse("logging file id", logging);
  for (const auto& lib : profile.Libraries) {
    const auto& path = lib.Downloads.Artifact.Path;
    if (!path.empty() && !platform::IsContainedRelativePath(path))
      return refuse("library path", path);
    // The classifier archives have paths of their own, so each is checked like the main artifact.
    for (const auto& [name, artifact] : lib.Downloads.Classifiers)
      if (!artifact.Path.empty() && !platform::IsContainedRelativePath(artifact.Path))
        return refuse("library path", artifact.Path);
  }
  return {};
}

// --- the thirteen operations ---

RuleEnvironment VanillaVersion::Rules(FeatureSet features) const {
  return RuleEnvironment(traits, osVersion, std::move(features));
}

std::vector<std::string> VanillaVersion::ArgumentsGame(const FeatureSet& features) const {
  return meta.GameArguments(Rules(features));
}

bool VanillaVersion::UsesGameFeature(std::string_view feature) const {
  return meta.Arguments.UsesGameFeature(feature);
}

std::vector<std::string> VanillaVersion::ArgumentsJVM() const {
  // No features are passed, so a JVM rule that asks for a feature to be on does not match.
  return meta.JvmArguments(Rules());
}

std::string VanillaVersion::AssetIndex() const {
  return meta.AssetIndex.ID;
}

std::string VanillaVersion::AssetsDir() const {
  return JoinPath({root, "assets"});
}

// Built from the version asked for, not from the profile's id: root "/g" and "1.20.1" give
// "/g/versions/1.20.1/1.20.1.jar".
std::string VanillaVersion::ClientJAR() const {
  return JoinPath({root, "versions", gameVersion, gameVersion + ".jar"});
}

std::string VanillaVersion::LibrariesDir() const {
  return JoinPath({root, "libraries"});
}

const AssetsList& VanillaVersion::ListAssets() const {
  return assets;
}

std::vector<std::shared_ptr<const net::DownloadInfo>> VanillaVersion::ListJARs() const {
  return {meta.ClientJAR()};
}

std::vector<JSONVanillaLibrary> VanillaVersion::ListLibraries() const {
  return meta.Libraries;
}

std::string VanillaVersion::MainClass() const {
  return meta.MainClass;
}

std::string VanillaVersion::NativesDir() const {
  return JoinPath({root, "versions", gameVersion, "natives"});
}

std::string VanillaVersion::RootDir() const {
  return root;
}

std::string VanillaVersion::VersionName() const {
  // A fixed name, the same whichever game version this is; use gameVersion to tell versions apart.
  return kVersionName;
}

// --- building ---

Result<VersionJSON> FetchVersionManifest(const Context& ctx, const MetaSettings& settings) {
  VersionJSON manifest;
  const auto url = settings.manifestBase + kManifestPath;
  // Each kind of error is accepted for another try. The default pauses grow from 250 ms to 4 s and
  // add up to 7.75 s, not counting the requests themselves.
  auto fetched = net::RetryWithBackoff<void>(
      ctx, settings.manifestRetryPauses,
      [&](const Context& c) {
        // Starts each try from an empty manifest, so entries decoded before a failure cannot mix
        // with those of the next answer.
        manifest = VersionJSON{};
        return net::GetRequest(c, url, manifest);
      },
      [](const Error&) { return true; });
  if (!fetched) {
    const Error tries = Wrap(fetched.error(), "{} attempts failed: {}",
                             settings.manifestRetryPauses.size(), fetched.error());
    return Fail(Wrap(tries, "unable to get mojang versions: {}", tries));
  }
  return manifest;
}

Result<JSONVanilla> FetchVanillaProfile(const VersionJSON& manifest, const Context& ctx,
                                        const std::string& version, const std::string& path) {
  // Points into `manifest`, which outlives the call. If an id occurs twice, the first entry wins.
  const VersionVersion* entry = nullptr;
  for (const auto& v : manifest.Versions) {
    if (v.ID == version) {
      entry = &v;
      break;
    }
  }
  if (entry == nullptr) return Fail(ErrVersionDoesNotExist());

  // Profile addresses end in …/<sha1>/<id>.json.
  std::vector<std::string_view> pieces;
  std::string_view url = entry->URL;
  for (std::size_t start = 0;;) {
    auto end = url.find('/', start);
    pieces.push_back(url.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // An address without "/" gives a single piece, and the size test keeps the index below from
  // wrapping around.
  Result<net::Sha1Digest> sha1 = pieces.size() < 2
                                     ? Result<net::Sha1Digest>(Fail("url has no sha1 piece"))
                                     : convertSha1(pieces[pieces.size() - 2]);
  if (!sha1) return Fail(Wrap(sha1.error(), "unable to conver sha1: {}", sha1.error()));

  JSONVanilla profile;
  // The expected digest comes from the manifest, so the profile is held to what the manifest
  // promised before it is used.
  if (auto got = net::DownloadWithValidation(ctx, entry->URL, path, profile, {}, *sha1); !got)
    return Fail(Wrap(got.error(), "downloading vanila meta json faild: {}", got.error()));
  return profile;
}

namespace {

// Relative to the root, as in "versions/1.20.1/1.20.1.json". Loading, ProfileFiles and
// ReadVanillaVersion share it, because the kept digest is looked up by this same text; a path
// built differently would not be found.
std::string profileFile(const std::string& version) {
  return JoinPath({"versions", version, version + ".json"});
}

// The version of `profile`, its asset index in place and checked.
Result<VanillaVersion> completeVersion(const Context& ctx, JSONVanilla profile,
                                       const std::string& version, const std::string& root,
                                       const MetaSettings& settings) {
  // The libraries are adjusted before the check, so the paths checked are the ones the version
  // will use. The check in turn precedes the download, whose target is derived from the profile.
  profile.Libraries = FixLibraries(profile.Libraries, settings.librariesBase, settings.traits);
  if (auto safe = CheckProfilePaths(profile); !safe) return Fail(safe.error());

  VanillaVersion v;
  const auto indexPath = JoinPath({root, profile.AssetIndex.Path()});
  if (auto got = net::DownloadWithValidation(ctx, profile.AssetIndex.URL,
                                             platform::PathBeneath(root, indexPath), v.assets, {},
                                             profile.AssetIndex.Sha1.Raw());
      !got)
    return Fail(Wrap(got.error(), "unable to get assets list: {}", got.error()));
  // Each item needs the store's address from the settings to know where it is fetched from.
  for (auto& [name, item] : v.assets.Objects) item.storeBase = settings.assetsBase;

  // The profile is moved only now because the asset index's address, path and digest were still
  // read from it above.
  v.meta = std::move(profile);
  v.gameVersion = version;
  v.root = root;
  v.traits = settings.traits;
  v.osVersion = settings.osVersion;
  return v;
}

}  // namespace

std::vector<std::string> VanillaVersion::ProfileFiles() const {
  // These two files are what a later start needs to rebuild the version from the root.
  return {profileFile(gameVersion), meta.AssetIndex.Path()};
}

Result<VanillaVersion> LoadVanillaVersion(const Context& ctx, const std::string& version,
                                          const std::string& root, const MetaSettings& settings) {
  auto manifest = FetchVersionManifest(ctx, settings);
  if (!manifest) return Fail(manifest.error());
  // Must precede profileFile, which joins the version into a path: a value such as "../x" would
  // otherwise name a place outside its folder.
  if (!platform::IsPlainName(version)) return Fail("invalid game version {:?}", version);

  const auto profilePath = JoinPath({root, profileFile(version)});
  auto profile = FetchVanillaProfile(*manifest, ctx, version, profilePath);
  if (!profile) return Fail(Wrap(profile.error(), "download meta json err: {}", profile.error()));
  auto v = completeVersion(ctx, std::move(*profile), version, root, settings);
  if (!v) return v;
  // Runs on the completed version because Rules needs the traits and system version set there, and
  // the libraries must already be adjusted. Those the rules refuse are not asked for.
  if (auto digests = FillPublishedDigests(ctx, v->meta.Libraries, v->Rules()); !digests)
    return Fail(digests.error());
  return v;
}

// Fails in two separate cases: the preparation recorded no digest for the path, or the file no
// longer matches the recorded one. The digest is returned so that the caller can hold the later
// read to it as well.
Result<net::Sha1Digest> KeptFileDigest(const std::string& root, const std::string& relative,
                                       const KeptDigest& keptDigest) {
  const auto sha1 = keptDigest(relative);
  if (!sha1) return Fail("{} is not in the kept preparation", relative);
  if (!net::FileHolds(JoinPath({root, relative}), *sha1))
    return Fail("{} is not as the kept preparation found it", relative);
  return *sha1;
}

Result<VanillaVersion> ReadVanillaVersion(const Context& ctx, const std::string& version,
                                          const std::string& root, const MetaSettings& settings,
                                          const KeptDigest& keptDigest) {
  if (!platform::IsPlainName(version)) return Fail("invalid game version {:?}", version);
  const auto relative = profileFile(version);
  auto sha1 = KeptFileDigest(root, relative, keptDigest);
  if (!sha1) return Fail(sha1.error());
  JSONVanilla profile;
  // The file holds the kept digest, so nothing is fetched: it is only decoded.
  if (auto read = net::DownloadWithValidation(
          ctx, "", platform::PathBeneath(root, JoinPath({root, relative})), profile, {}, *sha1);
      !read)
    return Fail(Wrap(read.error(), "unable to read {}: {}", relative, read.error()));
  // The asset index is held to the SHA-1 named in the profile, which has itself just been matched
  // to its kept digest.
  return completeVersion(ctx, std::move(profile), version, root, settings);
}

}  // namespace orvane::meta
