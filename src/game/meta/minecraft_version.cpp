/*
 * Turns a loader kind and a version name into a usable MinecraftVersion, by either of two ways
 * that share the game root GameRootDir computes. ResolveMcVersion creates that root, puts the
 * launcher profile file in it and then has the loader build the version; ReadKeptVersion does none
 * of that preparation and passes the loader a digest lookup instead. The profiles themselves are
 * read by the loader that FindLoader returns for the kind. A failing step ends the call at once,
 * and its error goes back to the caller.
 */
#include "game/meta/minecraft_version.hpp"

#include <filesystem>

#include "game/loader/loaders.hpp"
#include "game/meta/paths.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "platform/folders.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {

// The Fabric installer expects a launcher profile file in the folder it
// installs into; the launcher itself never reads it.
constexpr std::string_view kLauncherProfiles =
    R"json({"selectedProfile": "(Default)","profiles": {"(Default)": {"root": "(Default)"}},"clientToken": "3f1c6a2e-9b7d-4e05-a1c3-5d2b7f9e0c14"})json";

// Writes the file only when it is missing or empty, so content that is already there survives each
// later call.
Result<> writeLauncherProfiles(const std::string& root) {
  const auto path = JoinPath({root, "launcher_profiles.json"});
  // An empty file is what a run stopped while writing it left behind.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Errors count as "present": file_size returns the largest unsigned value when it fails, which
  // is above 0, and a status that could not be read is not not_found. Both return success without
  // touching the file.
  if (std::filesystem::exists(status) ? std::filesystem::file_size(path, ec) > 0
                                      : status.type() != std::filesystem::file_type::not_found)
    return {};
  auto written = platform::ReplaceFileAtomically(path, kLauncherProfiles, 0644);
  if (written) return {};
  const Error& cause = written.error();
  // The stage carried by the error tells a file that could not be created from one that failed
  // later, in writing or replacing.
  const auto* stage = cause.Find<platform::AtomicWriteStage>();
  if (stage != nullptr && *stage == platform::AtomicWriteStage::Create)
    return Fail(Wrap(cause, "unable to create profile: {}", cause));
  return Fail(Wrap(cause, "unable write to profile json: {}", cause));
}

}  // namespace

Result<std::string> GameRootDir(const std::string& appFolder) {
  auto cache = platform::UserCacheDir();
  if (!cache) return Fail(cache.error());
  // Slashes at the end go before the join: "/home/u/.cache/" with the folder "demo" gives
  // "/home/u/.cache/demo/minecraft". The size test keeps a lone "/" from becoming empty.
  std::string root = cache->string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root + "/" + appFolder + "/minecraft";
}

Result<std::shared_ptr<const MinecraftVersion>> ResolveMcVersion(const Context& ctx,
                                                                 loader::LoaderKind kind,
                                                                 const std::string& version,
                                                                 const MetaSettings& settings) {
  auto root = GameRootDir(settings.appFolder);
  if (!root) return Fail(Wrap(root.error(), "unable to get mc dir: {}", root.error()));
  if (auto made = platform::MakeDirs(*root); !made)
    return Fail(Wrap(made.error(), "unable to create minecraft dir: {}", made.error()));

  // Needs the folder made above, and must come before load, since an installer run there expects
  // the file.
  if (auto profiles = writeLauncherProfiles(*root); !profiles) return Fail(profiles.error());
  auto loader = loader::FindLoader(kind);
  if (!loader) return Fail(loader.error());

  auto built = (*loader)->load(ctx, version, *root, settings);
  if (!built) return Fail(Wrap(built.error(), "can't get meta: {}", built.error()));
  return built;
}

Result<std::shared_ptr<const MinecraftVersion>> ReadKeptVersion(const Context& ctx,
                                                                loader::LoaderKind kind,
                                                                const std::string& version,
                                                                const MetaSettings& settings,
                                                                const KeptDigest& keptDigest) {
  // Finding the loader first means an unknown kind fails before any path is worked out.
  auto loader = loader::FindLoader(kind);
  if (!loader) return Fail(loader.error());
  auto root = GameRootDir(settings.appFolder);
  if (!root) return Fail(Wrap(root.error(), "unable to get mc dir: {}", root.error()));
  auto built = (*loader)->readKept(ctx, version, *root, settings, keptDigest);
  if (!built) return Fail(Wrap(built.error(), "the kept version is not usable: {}", built.error()));
  return built;
}

}  // namespace orvane::meta
