/*
 * Turns the Java version a game needs into a runtime on disk, either from a listed archive or from
 * the runtime index. On the index path a manifest becomes a RuntimePlan, QueueRuntime makes the
 * folders and queues the files, the scheduler downloads them, and FinishRuntime adds the links and
 * executable bits. PlanRuntime keeps the manifest on disk, and planKept later rebuilds a plan from
 * it without the network. Both go through planFiles, which checks paths and links, so the later
 * steps start from a plan that has already passed.
 */
#include "game/runtime/provide.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/manifest.hpp"
#include "game/runtime/manifest_links.hpp"
#include "game/runtime/unusable.hpp"
#include "net/body_limits.hpp"
#include "net/download.hpp"
#include "net/part_writer.hpp"
#include "net/request.hpp"
#include "platform/atomic_file.hpp"
#include "platform/beneath.hpp"
#include "platform/file_system.hpp"
#include "platform/folders.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::runtime {

namespace {

namespace fs = std::filesystem;

// Download workers of a runtime checked on its own, before a program starts.
constexpr int kRuntimeWorkers = 8;

// The newest release of `component` for `platform` in the index at `url`.
Result<RuntimeRelease> findRelease(const Context& ctx, const std::string& url,
                                   const std::string& platform, const std::string& component) {
  if (url.empty()) return Fail("no Java runtime index is set");
  nlohmann::json index;
  if (auto got = net::GetRequest(ctx, url, index); !got)
    return Fail(Wrap(got.error(), "unable to get the Java runtime index: {}", got.error()));
  // The index is nested: platform, then component, then a list of releases. A missing platform
  // gets its own error, apart from one whose value cannot be read.
  auto platforms = json::Optional<nlohmann::json>(index, platform);
  if (!platforms) return Fail(platforms.error());
  if (!*platforms) return Fail("the Java runtime index has no platform {:?}", platform);
  auto releases = json::Optional<std::vector<RuntimeRelease>>(**platforms, component);
  if (!releases) return Fail(releases.error());
  // A component may be absent or listed with no releases. Both are refused here, because front()
  // below needs at least one element.
  if (!*releases || (*releases)->empty())
    return Fail("the Java runtime index has no {} for {}", component, platform);
  // The first element counts as the newest. No version or date is compared, so this relies on the
  // order of the index.
  return (*releases)->front();
}

// Sorts the manifest's entries by type into the lists of `out`, whose folders CheckedRuntime has
// already filled in. Nothing is written to disk, so a refusal at any entry leaves the runtime as
// it was.
Result<RuntimePlan> planFiles(const ComponentManifest& manifest, RuntimePlan out,
                              const platform::PlatformTraits& traits) {
  if (auto links = CheckManifestLinks(manifest); !links) return Fail(links.error());
  const fs::path home(out.home);
  bool hasJava = false;
  for (const auto& [path, entry] : manifest.Files) {
    auto joined = platform::SafeJoin(home, path);
    if (!joined) return Fail(joined.error());
    const auto absolute = joined->string();
    if (entry.Type == "directory") {
      out.directories.push_back(absolute);
    } else if (entry.Type == "file") {
      // The file keeps its path relative to the runtime, unlike the other lists: QueueRuntime
      // hands it to the scheduler together with the home folder.
      out.files.push_back(std::make_shared<RuntimeFile>(
          path, entry.Raw.Sha1.Raw(), entry.Raw.Size, entry.Raw.URL, out.lockFile, out.component));
      if (entry.Executable) out.executables.push_back(absolute);
      // Only an entry of type "file" whose key equals the traits' program path counts, so a link
      // of that name does not satisfy the check after the loop.
      hasJava = hasJava || path == traits.javaProgram;
    } else if (entry.Type == "link") {
      // The link's own place is absolute, but its target stays as the manifest wrote it.
      // CheckManifestLinks has already judged where it leads.
      out.links.emplace_back(absolute, entry.Target);
    } else {
      // An unknown type ends the plan instead of being skipped, since skipping it would install a
      // runtime with a piece missing.
      return Fail("the runtime's entry {:?} has an unknown type {:?}", path, entry.Type);
    }
  }
  if (!hasJava) return Fail("the runtime {} has no {}", out.component, traits.javaProgram);
  return out;
}

// Where PlanRuntime keeps the component's manifest, beside the runtimes.
std::string keptManifest(const RuntimePlan& plan) {
  // For the home <root>/abc this gives <root>/manifests/abc.json, which is outside the runtime's
  // own folder.
  const auto root = fs::path(plan.home).parent_path().string();
  return meta::JoinPath({root, "manifests", plan.component + ".json"});
}

// The plan of the manifest the last PlanRuntime of `component` kept, made
// without the network.
Result<RuntimePlan> planKept(const std::string& appFolder, const RuntimeSettings& settings,
                             const std::string& component) {
  auto out = CheckedRuntime(appFolder, settings, component);
  if (!out) return Fail(out.error());
  const auto text = platform::ReadWholeFile(keptManifest(*out));
  if (!text) return Fail("no manifest of the Java runtime {} is kept", component);
  auto manifest = json::Decode<ComponentManifest>(*text);
  if (!manifest) return Fail(manifest.error());
  // A manifest read back from disk passes the same link, path and type checks as one just fetched.
  return planFiles(*manifest, std::move(*out), settings.traits);
}

// The runtime of `component` from the index, its files checked and the
// damaged ones fetched again.
Result<JavaRuntime> indexRuntime(const Context& ctx, const std::string& appFolder,
                                 const RuntimeSettings& settings, const std::string& component) {
  // While the kept manifest can be planned, the index is not asked, so a newer release is not
  // noticed here. Any failure of planKept, be it a missing file or one that no longer decodes,
  // leads to a fresh plan from the index.
  auto planned = planKept(appFolder, settings, component);
  if (!planned) {
    log::Debug("planning the Java runtime {} from its index: {}", component, planned.error());
    planned = PlanRuntime(ctx, appFolder, settings, component);
  }
  if (!planned) return Fail(planned.error());
  return InstallRuntime(ctx, *planned);
}

// Makes the folder `dir` beneath `home`. A link standing where the manifest
// has a folder (left by an older release) is removed, never followed.
Result<> makeFolder(const std::string& home, const fs::path& dir) {
  // Only the part below `home` is walked, one element at a time. For `home`/a/b it looks at
  // `home`/a first and then at `home`/a/b, so a link in the middle is found before anything is
  // made behind it.
  const auto relative = dir.lexically_relative(home);
  fs::path at(home);
  for (const auto& element : relative) {
    at /= element;
    std::error_code ec;
    // symlink_status looks at the link itself, not at its target. An element that does not exist
    // yet is no link either, and is left for MakeDirsBeneath to create.
    if (!fs::is_symlink(fs::symlink_status(at, ec))) continue;
    log::Info("replacing the link {} with a folder", at.string());
    if (auto removed = platform::RemoveBeneath(home, at); !removed) return removed;
  }
  return platform::MakeDirsBeneath(home, dir);
}

}  // namespace

RuntimeFile::RuntimeFile(std::string path, net::Sha1Digest sha1, std::int64_t size, std::string url,
                         std::string lockFile, std::string component)
    : path_(std::move(path)),
      sha1_(sha1),
      size_(size),
      url_(std::move(url)),
      lockFile_(std::move(lockFile)),
      component_(std::move(component)) {}

// The returned function captures the lock file and component by value, so it does not depend on
// this object staying alive. The in-use check runs at each call, right before the request, because
// a game may start after the plan was made.
net::Downloader RuntimeFile::GetDownloader(const Context&) const {
  return [lockFile = lockFile_, component = component_](const Context& ctx, const std::string& url,
                                                        net::PartWriter& out) -> Result<> {
    // `out` is the part beside the runtime file; the file is renamed over
    // only once the part is verified, and never while a game runs on it.
    if (auto free = CheckNotInUse(lockFile, component); !free) return free;
    if (auto got = net::GetRequest(ctx, url, out); !got)
      return Fail(Wrap(got.error(), "request failed: {}", got.error()));
    return {};
  };
}

Result<RuntimePlan> CheckedRuntime(const std::string& appFolder, const RuntimeSettings& settings,
                                   const std::string& component) {
  // The name becomes part of the home folder, the lock file and the kept manifest's file name, so
  // it is checked before any path is built from it.
  if (!platform::IsPlainName(component))
    return Fail("the Java runtime {:?} is not a folder name", component);
  auto cache = platform::UserCacheDir();
  if (!cache) return Fail(Wrap(cache.error(), "unable to get user cache dir: {}", cache.error()));
  const auto root = meta::JoinPath({cache->string(), appFolder, "runtime"});
  RuntimePlan out;
  out.component = component;
  out.home = meta::JoinPath({root, component});
  out.java = meta::JoinPath({out.home, settings.traits.javaProgram});
  // The lock file lies beside the home folder, while the verification index lies inside it.
  out.lockFile = meta::JoinPath({root, component + ".lock"});
  out.indexFile = meta::JoinPath({out.home, kRuntimeIndexName});
  return out;
}

Result<RuntimePlan> PlanRuntime(const Context& ctx, const std::string& appFolder,
                                const RuntimeSettings& settings, const std::string& component) {
  auto out = CheckedRuntime(appFolder, settings, component);
  if (!out) return Fail(out.error());

  auto release =
      findRelease(ctx, settings.manifestURL, settings.traits.javaRuntimePlatform, component);
  if (!release) return Fail(release.error());
  // This is the size the index states, so an oversized manifest is refused before its download
  // begins.
  if (release->Manifest.Size > static_cast<std::int64_t>(net::kMaxJsonDocument))
    return Fail("the manifest of the Java runtime {} is too large: {} bytes", component,
                release->Manifest.Size);
  log::Info("Java runtime {} {}", component, release->Version);

  ComponentManifest manifest;
  // The file written here is the one planKept reads on later runs. Its name holds the component
  // but no version, so each component has a single kept manifest.
  if (auto got = net::DownloadWithValidation(ctx, release->Manifest.URL, keptManifest(*out),
                                             manifest, {}, release->Manifest.Sha1.Raw());
      !got)
    return Fail(Wrap(got.error(), "unable to get the manifest of the Java runtime {}: {}",
                     component, got.error()));

  return planFiles(manifest, std::move(*out), settings.traits);
}

Result<> QueueRuntime(net::DownloadScheduler& scheduler, const RuntimePlan& plan) {
  if (auto made = platform::MakeDirs(plan.home); !made) return made;
  for (const auto& dir : plan.directories) {
    if (auto made = makeFolder(plan.home, dir); !made) return made;
  }
  // The files' folders are made here, beneath the runtime, so the downloads
  // find no link on their way.
  std::set<fs::path> folders;
  // Many files share a folder, and the set keeps each one once: bin/a and bin/b give only bin. A
  // file at the top has an empty parent and needs nothing, since the home folder was made first.
  for (const auto& file : plan.files) {
    const auto folder = fs::path(file->FilePath()).parent_path();
    if (!folder.empty()) folders.insert(plan.home / folder);
  }
  for (const auto& folder : folders) {
    if (auto made = makeFolder(plan.home, folder); !made) return made;
  }
  for (const auto& file : plan.files) {
    if (auto queued = scheduler.PrepareAbsolute(plan.home, *file); !queued) return queued;
  }
  return {};
}

// Works through the whole plan even when no file had to be fetched. The executables must exist by
// then, so it runs after the downloads.
Result<> FinishRuntime(const RuntimePlan& plan) {
  for (const auto& [link, target] : plan.links) {
    if (auto made = platform::MakeLinkBeneath(plan.home, link, target); !made) return made;
  }
  for (const auto& file : plan.executables) {
    if (auto made = platform::MakeExecutableBeneath(plan.home, file); !made) return made;
  }
  return {};
}

Result<JavaRuntime> InstallRuntime(const Context& ctx, const RuntimePlan& plan) {
  net::DownloadScheduler scheduler(ctx, plan.home);
  // The index is attached before any file is queued, so it is in place for all of them.
  scheduler.UseIndex(plan.indexFile, true);
  if (auto queued = QueueRuntime(scheduler, plan); !queued) return Fail(queued.error());
  // A failed download returns here, before any link is made or executable bit set.
  if (auto fetched = scheduler.DownloadAll(kRuntimeWorkers); !fetched) return Fail(fetched.error());
  if (auto finished = FinishRuntime(plan); !finished) return Fail(finished.error());
  return JavaRuntime{plan.home, plan.java, plan.lockFile};
}

Result<JavaRuntime> ProvideRuntime(const Context& ctx, const std::string& appFolder,
                                   const RuntimeSettings& settings, const JavaVersion& java) {
  // An archive for this major version decides the source alone: when Extract fails, the index is
  // not tried in its place.
  const auto archive = settings.ArchiveFor(java.MajorVersion);
  const std::string name = archive ? archive->home : java.Component;
  auto runtime = archive ? Extract(ctx, appFolder, settings, *archive)
                         : indexRuntime(ctx, appFolder, settings, java.Component);
  // When the context is done, the error goes back unwrapped, so a cancelled start is not reported
  // as an unusable runtime.
  if (runtime || ctx.Done()) return runtime;
  return Fail(Wrap(runtime.error(), "the Java runtime {} cannot be used: {}", name, runtime.error())
                  .With(RuntimeUnusable{name}));
}

}  // namespace orvane::runtime
