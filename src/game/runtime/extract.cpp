#include "game/runtime/extract.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/unpack.hpp"
#include "game/runtime/unpacked_record.hpp"
#include "net/byte_sink.hpp"
#include "net/http_client.hpp"
#include "platform/file_system.hpp"
#include "platform/folders.hpp"
#include "util/log.hpp"

namespace orvane::runtime {

namespace {

// The top folder of the community's Java 17 archive.
constexpr const char* kJava17Home = "jdk-17.0.3+7-jre";
constexpr const char* kUnpackPrefix = ".unpack-";

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void removeAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) log::Error("remove {}: {}", path, ec.message());
}

// A plain GET of the archive into the file `file`: no headers of our own, no
// overall limit, but no more than 15 seconds without a byte and no more than
// `limit` bytes.
Result<> fetchArchive(const Context& ctx, const std::string& url, std::FILE* file,
                      std::uint64_t limit) {
  net::HttpRequest request;
  request.url = url;
  request.limit = net::TimeLimit::Stall;
  net::FileSink sink(file);
  std::uint64_t received = 0;
  auto outcome = net::HttpClient::Shared().Do(ctx, request, [&](long, std::string_view bytes) {
    received += bytes.size();
    if (received > limit) return Result<>(Fail("the archive exceeds {} bytes", limit));
    return sink.Write(bytes);
  });
  if (outcome.error) {
    if (outcome.status == 0)
      return Fail(Wrap(*outcome.error, "unable to get jre archive: {}", *outcome.error));
    return Fail(Wrap(*outcome.error, "unable to read jre archive: {}", *outcome.error));
  }
  return {};
}

// Folders left by an unpacking that was interrupted.
void removeLeftovers(const std::string& root) {
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    if (std::string_view(e->d_name).starts_with(kUnpackPrefix))
      removeAll(meta::JoinPath({root, e->d_name}));
  }
  ::closedir(dir);
}

// Moves every top-level item of `staging` into `root`, putting whatever
// stands there under `staging` first so it goes with the staging folder.
Result<> moveIntoPlace(const std::string& staging, const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(staging, ec))
    names.push_back(entry.path().filename().string());
  if (ec) return Fail("read {}: {}", staging, ec.message());
  for (const auto& name : names) {
    if (name.starts_with(".replaced-")) continue;
    const auto from = meta::JoinPath({staging, name});
    const auto to = meta::JoinPath({root, name});
    if (exists(to)) {
      const auto aside = meta::JoinPath({staging, ".replaced-" + name});
      if (::rename(to.c_str(), aside.c_str()) != 0)
        return Fail("rename {}: {}", to, std::strerror(errno));
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Fail("rename {}: {}", from, std::strerror(errno));
  }
  return {};
}

// Unpacks into a fresh staging folder beside the runtime, records what it
// holds and moves the result into place, so a present java program always
// means a complete runtime with its record.
Result<> unpackInPlace(const std::string& archive, const RuntimeArchive& source,
                       const RuntimePaths& paths, const platform::PlatformTraits& traits) {
  const auto& home = source.home;
  std::string staging = meta::JoinPath({paths.root, std::string(kUnpackPrefix) + "XXXXXX"});
  if (::mkdtemp(staging.data()) == nullptr) {
    const Error cause = platform::SystemError("mkdir", staging, errno);
    return Fail(Wrap(cause, "unalbe to create dir: {}", cause));
  }
  ::chmod(staging.c_str(), 0755);
  auto installed = [&]() -> Result<> {
    if (auto unpacked = UnpackArchive(archive, staging, paths.root); !unpacked) return unpacked;
    const auto stagedJava = meta::JoinPath({staging, home, traits.javaProgram});
    if (!isFile(stagedJava))
      return Fail("the runtime archive holds no {}/{}", home, traits.javaProgram);
    if (auto recorded = RecordUnpackedRuntime(meta::JoinPath({staging, home}), source.sha256);
        !recorded)
      return Fail(Wrap(recorded.error(), "unable to record the runtime: {}", recorded.error()));
    if (auto moved = moveIntoPlace(staging, paths.root); !moved)
      return Fail(Wrap(moved.error(), "unable to put the runtime in place: {}", moved.error()));
    return {};
  }();
  removeAll(staging);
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
  std::string archive = meta::JoinPath({paths.root, std::string(kUnpackPrefix) + "XXXXXX.zip"});
  const int fd = ::mkstemps(archive.data(), 4);
  if (fd < 0) {
    Error cause = Errorf("create {}: {}", archive, std::strerror(errno));
    return Fail(Wrap(cause, "unable to get jre archive: {}", cause));
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(archive.c_str());
    Error cause = Errorf("open {}: {}", archive, std::strerror(errno));
    return Fail(Wrap(cause, "unable to get jre archive: {}", cause));
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  log::Info("fetching the Java runtime from {}", url);
  auto fetched = fetchArchive(ctx, url, file, settings.archiveSizeLimit);
  if (std::fclose(file) != 0 && fetched) {
    Error cause = Errorf("close {}: {}", archive, std::strerror(errno));
    fetched = Fail(Wrap(cause, "unable to read jre archive: {}", cause));
  }
  auto installed = [&]() -> Result<> {
    if (!fetched) return fetched;
    if (auto digest = CheckArchiveDigest(archive, source.sha256); !digest)
      return Fail(Wrap(digest.error(), "unable to read jre archive: {}", digest.error()));
    return unpackInPlace(archive, source, paths, settings.traits);
  }();
  if (::unlink(archive.c_str()) != 0) log::Error("remove {}: {}", archive, std::strerror(errno));
  if (!installed) return Fail(installed.error());
  if (repair) log::Info("the Java runtime {} was unpacked again", paths.home);
  return runtime;
}

}  // namespace orvane::runtime
