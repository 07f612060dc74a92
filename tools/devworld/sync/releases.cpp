/*
 * Turns a folder of launcher executables into an in-memory table that holds, per platform, the
 * newest version with its hash, its signature if there is one, and a binary patch from each older
 * version. LoadReleases reads the optional key and makes one scratch folder, then hands both to
 * loadPlatform for each platform folder that exists. loadPlatform picks the newest version, hashes
 * it, takes or makes its signature, and runs bsdiff once per older version. All of this happens at
 * load, so Newest is a plain map lookup. The first failure ends the load with an error, and no
 * partial table is returned.
 */
#include "sync/releases.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/process.hpp"
#include "platform/traits.hpp"
#include "sync/update/applier.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace orvane::devworld {

namespace {

namespace fs = std::filesystem;

// Used both to skip signature files while listing versions and to build the name of the newest
// version's own signature file.
constexpr std::string_view kSignedSuffix = ".signed";

// The demo world signs for the machine it runs on, as the launchers built
// beside it report their architecture.
#if defined(__aarch64__)
constexpr const char* kArch = "arm64";
#else
constexpr const char* kArch = "amd64";
#endif

Result<std::string> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("unable to open {}", path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The signed record of a release made by orvane-update-signer, checked
// against the release it sits beside.
Result<sync::update::SignedRelease> readSigned(const fs::path& path, const std::string& platform,
                                               const pb::Version& version,
                                               const std::string& sha256) {
  auto text = readAll(path);
  if (!text) return Fail(text.error());
  auto signed_ = sync::update::ParseSignedRelease(*text);
  if (!signed_) return Fail(Wrap(signed_.error(), "{}: {}", path.string(), signed_.error()));
  // The hash ties the record to these exact bytes, so an executable rebuilt under the same version
  // number is refused until it is signed again.
  if (signed_->platform != platform ||
      sync::VerString(signed_->version) != sync::VerString(version) || signed_->sha256 != sha256) {
    return Fail("{} was signed for another release", path.string());
  }
  return signed_;
}

// A name with a folder part, such as "./bsdiff", is returned as given without a look at the disk;
// a bare name is tried in each PATH folder in order.
Result<fs::path> findProgram(const std::string& name) {
  if (fs::path(name).has_parent_path()) return fs::path(name);
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  // PATH's separator is the class path's.
  const char separator = platform::PlatformTraits::Current().classPathSeparator.front();
  for (std::string dir; std::getline(dirs, dir, separator);) {
    // An empty PATH entry stands for the current folder: with ':' as separator, "/usr/bin::/bin"
    // tries "./bsdiff" second.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    const auto perms = fs::status(candidate, ec).permissions();
    // The error has to be tested as well, since a failed status reports perms::unknown, in which
    // the execute bit is set too.
    if (!ec && (perms & fs::perms::owner_exec) != fs::perms::none) return candidate;
  }
  return Fail("{} not found in PATH (Debian package bsdiff)", name);
}

// A folder for bsdiff's output, removed with its content.
class ScratchDir {
 public:
  static Result<std::unique_ptr<ScratchDir>> Make() {
    auto name = RandomHex(8);
    if (!name) return Fail(name.error());
    const fs::path path = fs::temp_directory_path() / ("orvane-devworld-" + *name);
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name clash fails here
    // and the destructor never removes a folder this class did not make.
    if (!fs::create_directory(path, ec)) return Fail("unable to make a temporary folder");
    fs::permissions(path, fs::perms::owner_all, ec);
    return std::unique_ptr<ScratchDir>(new ScratchDir(path));
  }
  ~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor; what
    // could not be removed is left behind.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  const fs::path path;

 private:
  explicit ScratchDir(fs::path p) : path(std::move(p)) {}
};

// Each call writes the same file name in the scratch folder, so the patch is read into memory
// before returning, and two calls must not use one scratch folder at the same time.
Result<std::string> makePatch(const fs::path& bsdiff, const fs::path& from, const fs::path& to,
                              const fs::path& scratch) {
  const fs::path out = scratch / "patch";
  auto status = platform::RunProcess(
      {bsdiff, {from.string(), to.string(), out.string()}, platform::CurrentEnvironment()});
  if (!status) return Fail(status.error());
  if (*status != 0)
    return Fail("bsdiff {} {} exited with status {}", from.string(), to.string(), *status);
  return readAll(out);
}

Result<Release> loadPlatform(const fs::path& dir, const std::string& platform,
                             const std::string& keyPem, const std::string& bsdiffName,
                             const fs::path& scratch) {
  std::map<std::string, std::pair<pb::Version, fs::path>> versions;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    if (name.ends_with(kSignedSuffix)) continue;
    auto version = sync::ParseVersion(name);
    std::error_code fileEc;
    // The name must be exactly what VerString prints, because it becomes the key of the patch map.
    // A subfolder or stray file fails the whole load instead of being skipped.
    if (!version || sync::VerString(*version) != name || !fs::is_regular_file(path, fileEc)) {
      return Fail("{} is not a release (a file named major.minor.patch)", path.string());
    }
    versions.emplace(name, std::make_pair(*version, path));
  }
  // A listing error ends the loop early, so it is checked here before a partial list could be
  // taken for the full set of versions.
  if (ec) return Fail("unable to list {}: {}", dir.string(), ec.message());
  if (versions.empty()) return Fail("{} holds no release", dir.string());
  const auto* newest = &versions.begin()->second;
  // The map is ordered by text, where "1.10.0" comes before "1.9.0", so its last entry need not be
  // the newest; the parsed versions are compared instead.
  for (const auto& [name, v] : versions) {
    if (sync::Less(newest->first, v.first)) newest = &v;
  }

  Release release;
  release.version = newest->first;
  auto content = readAll(newest->second);
  if (!content) return Fail(content.error());
  release.sha256 = sync::update::Sha256(
      std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size()));
  // The suffix is appended to a copy, as += changes a path in place and the map's path is still
  // needed for the patches. A signature file takes precedence over the key, and one that does not
  // match fails the load without falling back to signing.
  if (const fs::path signedFile = fs::path(newest->second) += kSignedSuffix;
      fs::exists(signedFile, ec)) {
    auto signed_ = readSigned(signedFile, platform, release.version, release.sha256);
    if (!signed_) return Fail(signed_.error());
    release.signature = signed_->signature;
  } else if (!keyPem.empty()) {
    auto signed_ = sync::update::SignRelease(keyPem, platform, kArch, release.version, *content);
    if (!signed_) return Fail(Wrap(signed_.error(), "update-key.pem: {}", signed_.error()));
    release.signature = signed_->signature;
  }
  // With 1.0.0, 1.1.0 and 1.2.0 this stores patches under "1.0.0" and "1.1.0", both leading
  // straight to 1.2.0. bsdiff is looked up inside the loop, so a platform with a single version
  // loads without it installed.
  for (const auto& [name, v] : versions) {
    if (&v == newest) continue;
    auto bsdiff = findProgram(bsdiffName);
    if (!bsdiff) return Fail(bsdiff.error());
    auto patch = makePatch(*bsdiff, v.second, newest->second, scratch);
    if (!patch) return Fail(patch.error());
    release.patches.emplace(name, std::move(*patch));
  }
  return release;
}

}  // namespace

// Null when the platform had no folder. The pointer refers into the map, so it must not outlive
// this object.
const Release* Releases::Newest(pb::Platform platform) const {
  auto it = newest.find(platform);
  return it == newest.end() ? nullptr : &it->second;
}

Result<Releases> LoadReleases(const fs::path& root, const std::string& bsdiff) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return Fail("releases: {} is not a folder", root.string());
  // Stays empty without a key file, which loadPlatform takes as having nothing to sign with.
  std::string keyPem;
  if (const fs::path keyFile = root / "update-key.pem"; fs::exists(keyFile, ec)) {
    auto read = readAll(keyFile);
    if (!read) return Fail(Wrap(read.error(), "releases: {}", read.error()));
    keyPem = std::move(*read);
  }
  // Lives until this function returns; by then each patch has been copied into its Release.
  auto scratch = ScratchDir::Make();
  if (!scratch) return Fail(scratch.error());
  // The folder name is also the platform name that goes into a new signature and that an existing
  // record must carry.
  const std::pair<const char*, pb::Platform> platforms[] = {
      {"windows", pb::Windows}, {"linux", pb::Linux}, {"darwin", pb::MacOS}};
  Releases releases;
  for (const auto& [name, platform] : platforms) {
    const fs::path dir = root / name;
    // A platform without a folder is left out, so a root with none of the three gives an empty
    // table and no error.
    if (!fs::is_directory(dir, ec)) continue;
    auto release = loadPlatform(dir, name, keyPem, bsdiff, (*scratch)->path);
    if (!release) return Fail(Wrap(release.error(), "releases: {}", release.error()));
    log::Info("releases: {} {} with {} patch(es){}", name, sync::VerString(release->version),
              release->patches.size(), release->signature.empty() ? "" : ", signed");
    releases.newest.emplace(platform, std::move(*release));
  }
  return releases;
}

}  // namespace orvane::devworld
