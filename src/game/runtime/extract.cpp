#include "game/runtime/extract.hpp"

#include <filesystem>

#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/unpack.hpp"
#include "game/runtime/unpacked_record.hpp"
#include "net/http_client.hpp"
#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "platform/file_stamp.hpp"
#include "platform/file_system.hpp"
#include "platform/folders.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace orvane::runtime {

namespace {

namespace fs = std::filesystem;

// The top folder of the community's Java 17 archive.
constexpr const char* kJava17Home = "jdk-17.0.3+7-jre";
constexpr const char* kUnpackPrefix = ".unpack-";

bool isFile(const std::string& path) {
  return platform::StatFile(path).has_value();
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void removeAll(const std::string& root, const std::string& path) {
  if (auto removed = platform::RemoveTreeBeneath(root, path); !removed)
    log::Error("remove {}: {}", path, removed.error());
}

// A name beside the runtime for one unpacking's temporaries.
Result<std::string> unpackName(const std::string& root, std::string_view suffix) {
  auto random = RandomHex(8);
  if (!random) return Fail(random.error());
  return meta::JoinPath({root, kUnpackPrefix + *random + std::string(suffix)});
}

// A plain GET of the archive into the file `file`: no headers of our own, no
// overall limit, but no more than 15 seconds without a byte and no more than
// `limit` bytes.
Result<> fetchArchive(const Context& ctx, const std::string& url, platform::File& file,
                      std::uint64_t limit) {
  net::HttpRequest request;
  request.url = url;
  request.limit = net::TimeLimit::Stall;
  std::uint64_t received = 0;
  auto outcome = net::HttpClient::Shared().Do(ctx, request, [&](long, std::string_view bytes) {
    received += bytes.size();
    if (received > limit) return Result<>(Fail("the archive exceeds {} bytes", limit));
    return file.Write(bytes);
  });
  if (outcome.error) {
    if (outcome.status == 0)
      return Fail(Wrap(*outcome.error, "unable to get jre archive: {}", *outcome.error));
    return Fail(Wrap(*outcome.error, "unable to read jre archive: {}", *outcome.error));
  }
  return {};
}

// Folders and archives left by an unpacking that was interrupted.
void removeLeftovers(const std::string& root) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.path().filename().string().starts_with(kUnpackPrefix))
      removeAll(root, entry.path().string());
  }
}

// Moves every top-level item of `staging` into `root`, putting whatever
// stands there under `staging` first so it goes with the staging folder.
Result<> moveIntoPlace(const std::string& staging, const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(staging, ec))
    names.push_back(entry.path().filename().string());
  if (ec) return Fail("read {}: {}", staging, ec.message());
  for (const auto& name : names) {
    if (name.starts_with(".replaced-")) continue;
    const auto from = meta::JoinPath({staging, name});
    const auto to = meta::JoinPath({root, name});
    if (exists(to)) {
      const auto aside = meta::JoinPath({staging, ".replaced-" + name});
      if (auto moved = platform::RenameBeneath(root, to, aside); !moved) return moved;
    }
    if (auto moved = platform::RenameBeneath(root, from, to); !moved) return moved;
  }
  return {};
}

// Unpacks into a fresh staging folder beside the runtime, records what it
// holds and moves the result into place, so a present java program always
// means a complete runtime with its record.
Result<> unpackInPlace(const std::string& archive, const RuntimeArchive& source,
                       const RuntimePaths& paths, const platform::PlatformTraits& traits) {
  const auto& home = source.home;
  auto staging = unpackName(paths.root, "");
  if (!staging) return Fail(Wrap(staging.error(), "unalbe to create dir: {}", staging.error()));
  if (auto made = platform::MakeDirsBeneath(paths.root, *staging); !made)
    return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));
  auto installed = [&]() -> Result<> {
    if (auto unpacked = UnpackArchive(archive, *staging, paths.root); !unpacked) return unpacked;
    const auto stagedJava = meta::JoinPath({*staging, home, traits.javaProgram});
    if (!isFile(stagedJava))
      return Fail("the runtime archive holds no {}/{}", home, traits.javaProgram);
    if (auto recorded = RecordUnpackedRuntime(meta::JoinPath({*staging, home}), source.sha256);
        !recorded)
      return Fail(Wrap(recorded.error(), "unable to record the runtime: {}", recorded.error()));
    if (auto moved = moveIntoPlace(*staging, paths.root); !moved)
      return Fail(Wrap(moved.error(), "unable to put the runtime in place: {}", moved.error()));
    return {};
  }();
  removeAll(paths.root, *staging);
  return installed;
}

// Whether the runtime in place can be used as it is; fails with what `check`
// found wrong.
Result<> checkInPlace(const RuntimePaths& paths, const RuntimeArchive& source,
                      const platform::PlatformTraits& traits, RuntimeCheck check) {
  if (!isFile(paths.java)) return Fail("{} is missing", traits.javaProgram);
  return CheckUnpackedRuntime(paths.home, source.sha256, paths.indexFile,
                              check == RuntimeCheck::Stamps);
}

}  // namespace

std::optional<RuntimeArchive> RuntimeSettings::ArchiveFor(int major) const {
  // An archive stands in only where the community set both its host and its
  // digest; a build without them takes every Java from the index.
  if (staticHostBase.empty()) return std::nullopt;
  std::optional<RuntimeArchive> archive;
  if (const auto listed = archiveOverrides.find(major); listed != archiveOverrides.end())
    archive = listed->second;
  else if (major == 17)
    archive = RuntimeArchive{traits.runtimeArchive, archiveSha256, kJava17Home};
  if (!archive || archive->sha256.empty()) return std::nullopt;
  return archive;
}

RuntimePaths LocateRuntime(const std::string& cacheDir, const std::string& appFolder,
                           const platform::PlatformTraits& traits, const std::string& home) {
  RuntimePaths p;
  p.root = meta::JoinPath({cacheDir, appFolder, "jre"});
  p.home = meta::JoinPath({p.root, home});
  p.java = meta::JoinPath({p.home, traits.javaProgram});
  p.lockFile = p.home + ".lock";
  p.indexFile = meta::JoinPath({p.home, kRuntimeIndexName});
  return p;
}

Result<JavaRuntime> Extract(const Context& ctx, const std::string& appFolder,
                            const RuntimeSettings& settings, const RuntimeArchive& source,
                            RuntimeCheck check) {
  if (!platform::IsPlainName(source.home))
    return Fail("the runtime archive's folder {:?} is not a folder name", source.home);
  auto cache = platform::UserCacheDir();
  if (!cache) return Fail(Wrap(cache.error(), "unable to get user cache dir: {}", cache.error()));
  const auto paths = LocateRuntime(cache->string(), appFolder, settings.traits, source.home);
  const JavaRuntime runtime{paths.home, paths.java, paths.lockFile};
  const auto usable = checkInPlace(paths, source, settings.traits, check);
  if (usable) return runtime;
  // A runtime in place is replaced as a whole, never under a running game.
  const bool repair = exists(paths.home);
  if (repair) {
    log::Info("the Java runtime {} needs repair: {}", paths.home, usable.error());
    if (auto free = CheckNotInUse(paths.lockFile, source.home); !free) return Fail(free.error());
  }

  if (settings.staticHostBase.empty()) {
    Error cause("no static file host is set for the Java runtime");
    return Fail(Wrap(cause, "unable to get jre archive: {}", cause));
  }
  const auto url = settings.staticHostBase + "/" + source.name;
  if (auto made = platform::MakeDirs(paths.root); !made)
    return Fail(Wrap(made.error(), "unalbe to create dir: {}", made.error()));
  removeLeftovers(paths.root);

  // The archive goes to a file beside the runtime, never into memory whole,
  // and is removed once unpacked or refused.
  auto archive = unpackName(paths.root, ".zip");
  if (!archive)
    return Fail(Wrap(archive.error(), "unable to get jre archive: {}", archive.error()));
  auto file =
      platform::File::OpenBeneath(paths.root, *archive, platform::File::Access::CreateNew, 0600);
  if (!file) return Fail(Wrap(file.error(), "unable to get jre archive: {}", file.error()));
  log::Info("fetching the Java runtime from {}", url);
  auto fetched = fetchArchive(ctx, url, *file, settings.archiveSizeLimit);
  if (auto closed = file->Close(); !closed && fetched)
    fetched = Fail(Wrap(closed.error(), "unable to read jre archive: {}", closed.error()));
  auto installed = [&]() -> Result<> {
    if (!fetched) return fetched;
    if (auto digest = CheckArchiveDigest(*archive, source.sha256); !digest)
      return Fail(Wrap(digest.error(), "unable to read jre archive: {}", digest.error()));
    return unpackInPlace(*archive, source, paths, settings.traits);
  }();
  if (auto removed = platform::RemoveBeneath(paths.root, *archive); !removed)
    log::Error("remove {}: {}", *archive, removed.error());
  if (!installed) return Fail(installed.error());
  if (repair) log::Info("the Java runtime {} was unpacked again", paths.home);
  return runtime;
}

}  // namespace orvane::runtime
