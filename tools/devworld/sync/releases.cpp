#include "sync/releases.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/process.hpp"
#include "sync/version.hpp"
#include "util/log.hpp"

namespace orvane::devworld {

namespace {

namespace fs = std::filesystem;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Result<std::string> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("unable to open {}", path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

Result<PKey> readKey(const fs::path& path) {
  auto pem = readAll(path);
  if (!pem) return Fail(pem.error());
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem->data(), int(pem->size())),
                                                BIO_free);
  PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    return Fail("{} is not an Ed25519 private key", path.string());
  }
  return key;
}

Result<std::string> sign(EVP_PKEY* key, const std::string& message) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::size_t len = 64;
  std::string sig(len, '\0');
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return Fail("unable to sign the release");
  }
  sig.resize(len);
  return sig;
}

Result<fs::path> findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return fs::path(name);
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return Fail("{} not found in PATH (Debian package bsdiff)", name);
}

// A folder for bsdiff's output, removed with its content.
class scratchDir {
 public:
  static Result<std::unique_ptr<scratchDir>> Make() {
    std::string pattern = (fs::temp_directory_path() / "orvane-devworld-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Fail("unable to make a temporary folder");
    return std::unique_ptr<scratchDir>(new scratchDir(pattern));
  }
  ~scratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  const fs::path path;

 private:
  explicit scratchDir(fs::path p) : path(std::move(p)) {}
};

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

Result<Release> loadPlatform(const fs::path& dir, EVP_PKEY* key, const std::string& bsdiffName,
                             const fs::path& scratch) {
  std::map<std::string, std::pair<pb::Version, fs::path>> versions;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    auto version = sync::ParseVersion(name);
    std::error_code fileEc;
    if (!version || sync::VerString(*version) != name || !fs::is_regular_file(path, fileEc)) {
      return Fail("{} is not a release (a file named major.minor.patch)", path.string());
    }
    versions.emplace(name, std::make_pair(*version, path));
  }
  if (ec) return Fail("unable to list {}: {}", dir.string(), ec.message());
  if (versions.empty()) return Fail("{} holds no release", dir.string());
  const auto* newest = &versions.begin()->second;
  for (const auto& [name, v] : versions) {
    if (sync::Less(newest->first, v.first)) newest = &v;
  }

  Release release;
  release.version = newest->first;
  auto content = readAll(newest->second);
  if (!content) return Fail(content.error());
  release.sha256 = sha256(*content);
  if (key != nullptr) {
    auto signature = sign(key, release.sha256);
    if (!signature) return Fail(signature.error());
    release.signature = *signature;
  }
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

const Release* Releases::Newest(pb::Platform platform) const {
  auto it = newest.find(platform);
  return it == newest.end() ? nullptr : &it->second;
}

Result<Releases> LoadReleases(const fs::path& root, const std::string& bsdiff) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return Fail("releases: {} is not a folder", root.string());
  PKey key(nullptr, EVP_PKEY_free);
  if (const fs::path keyFile = root / "update-key.pem"; fs::exists(keyFile, ec)) {
    auto read = readKey(keyFile);
    if (!read) return Fail(Wrap(read.error(), "releases: {}", read.error()));
    key = std::move(*read);
  }
  auto scratch = scratchDir::Make();
  if (!scratch) return Fail(scratch.error());
  const std::pair<const char*, pb::Platform> platforms[] = {
      {"windows", pb::Windows}, {"linux", pb::Linux}, {"darwin", pb::MacOS}};
  Releases releases;
  for (const auto& [name, platform] : platforms) {
    const fs::path dir = root / name;
    if (!fs::is_directory(dir, ec)) continue;
    auto release = loadPlatform(dir, key.get(), bsdiff, (*scratch)->path);
    if (!release) return Fail(Wrap(release.error(), "releases: {}", release.error()));
    log::Info("releases: {} {} with {} patch(es){}", name, sync::VerString(release->version),
              release->patches.size(), key ? ", signed" : "");
    releases.newest.emplace(platform, std::move(*release));
  }
  return releases;
}

}  // namespace orvane::devworld
