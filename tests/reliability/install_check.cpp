/*
 * Works out which files a prepared install should hold and with which SHA-1, then compares that
 * list with the folders on disk. ExpectedInstall reads the demo version's profile from the served
 * files to learn which libraries apply, turns served paths into places on disk, and adds the
 * unpacked native libraries and the modpack's own files. CheckInstall looks up each file it meets
 * in that map, sorts the ones it does not find by name and place, and finally goes through the map
 * for files it never met. Paths are matched as spelled, so the roots given to CheckInstall must be
 * written like those the map was built from.
 */
#include "install_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "game/content.hpp"
#include "game/meta/profile_json.hpp"
#include "game/natives.hpp"
#include "game/natives_folder.hpp"
#include "net/download.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"

namespace orvane::reliability {

namespace fs = std::filesystem;

namespace {

// Each CheckInstall adds its count once, at its end, so a walk still under way is not included.
std::atomic<int> filesChecked{0};

// Two lower-case digits a byte, so 10 becomes "0a"; the result is compared as text with the
// expected digests, so case and padding matter.
std::string hex(const net::Sha1Digest& digest) {
  std::string out;
  for (auto b : digest) out += fmt::format("{:02x}", b);
  return out;
}

// Searches from the start again after each removal, so a match formed by the joined ends goes too.
// `part` must not be empty: an empty string is always found and the loop would not end.
void removeAll(std::string& text, std::string_view part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part))
    text.erase(at, part.size());
}

// The native libraries in a native archive's bytes, by the name they get in
// the natives folder; a later entry of a name replaces an earlier one.
std::map<std::string, std::string> nativeLibraries(const std::string& archive) {
  std::map<std::string, std::string> out;
  zip_error_t error;
  // The 0 leaves the bytes with the caller: libzip reads straight from `archive`, which must stay
  // alive and unchanged until the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* z = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  // Bytes that do not open as a zip give an empty map, so that archive adds no expected native
  // libraries.
  if (z == nullptr) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    const std::string name = game::NativeFileName(st.name);
    if (name.empty() || std::string_view(st.name).ends_with('/')) continue;
    std::string bytes(st.size, '\0');
    zip_file_t* entry = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (entry == nullptr) continue;
    zip_fread(entry, bytes.data(), bytes.size());
    zip_fclose(entry);
    out[name] = std::move(bytes);
  }
  // Discarding closes the archive without writing anything back and frees the source with it.
  zip_discard(z);
  return out;
}

// Whether the natives record at `record` names exactly the native libraries
// `expected` holds beside it, with their digests.
bool recordMatches(const fs::path& record, const ExpectedFiles& expected) {
  std::map<std::string, std::string> wanted;
  // The record lies next to the natives folder, not in it, so the folder is found from the
  // record's parent.
  const fs::path natives = record.parent_path() / "natives";
  for (const auto& [path, sha1] : expected)
    if (path.parent_path() == natives) wanted[path.filename().string()] = sha1;
  const auto text = platform::ReadWholeFile(record);
  if (!text) return false;
  // With exceptions switched off, malformed JSON gives a discarded value, which is not an object
  // and so fails the next test.
  const auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("files") || !parsed["files"].is_array()) return false;
  std::map<std::string, std::string> recorded;
  for (const auto& file : parsed["files"]) {
    if (!file.is_object() || !file.contains("name") || !file.contains("sha1")) return false;
    recorded[file["name"].get<std::string>()] = file["sha1"].get<std::string>();
  }
  // Comparing whole maps catches a missing name, an extra name and a differing digest alike, while
  // the order of entries in the record does not matter.
  return recorded == wanted;
}

// Whether `relative` lies in a folder an unpacking of natives puts beside
// the natives folder.
bool inNativesStaging(const fs::path& relative) {
  // Tests each component, so a file deep inside a staging folder is recognised by the folder above
  // it.
  for (const auto& part : relative)
    if (game::IsNativesStaging(part.string())) return true;
  return false;
}

// The library files the demo game version needs on this system, by the
// path they are served under: those of the libraries its rules allow, and
// apart, in profile order, the native archives among them.
struct DemoLibraries {
  std::set<std::string> files;
  std::vector<std::string> nativeArchives;
};

DemoLibraries demoLibraries(const devworld::FileTable& served) {
  DemoLibraries out;
  const auto& traits = platform::PlatformTraits::Current();
  const std::string profileName = std::string(devworld::kDemoGameVersion) + ".json";
  for (const auto& [path, file] : served) {
    if (!path.starts_with("/v1/packages/") || fs::path(path).filename() != profileName) continue;
    auto profile = json::Decode<meta::JSONVanilla>(file.body);
    if (!profile) continue;
    for (const auto& lib : profile->Libraries) {
      // Libraries ruled out for this system stay out of the set, so finding one on disk counts as
      // unexpected.
      if (!lib.NativeAllows(meta::RuleEnvironment(traits))) continue;
      if (!lib.Downloads.Artifact.Path.empty())
        out.files.insert("/libraries/" + lib.Downloads.Artifact.Path);
      // Not an alternative to the artifact above: one library can add both a plain file and a
      // native archive.
      if (auto natives = lib.GetNatives(traits)) {
        out.files.insert("/libraries/" + natives->Path);
        out.nativeArchives.push_back("/libraries/" + natives->Path);
      }
    }
  }
  return out;
}

// Paths the hosts serve that land somewhere known below the game root when
// the demo game version is prepared.
std::optional<fs::path> placeOf(const std::string& served, const std::set<std::string>& libraries) {
  // The host's prefix is cut off together with its last slash, as appending a path that starts
  // with a slash would replace the folder instead of extending it. "/assets/ab/abcd" loses 8
  // characters and becomes "assets/objects/ab/abcd".
  if (served.ends_with(".sha1")) return std::nullopt;  // a published digest, never fetched
  if (served.starts_with("/libraries/")) {
    if (!libraries.contains(served)) return std::nullopt;
    return fs::path("libraries") / served.substr(11);
  }
  if (served.starts_with("/maven/")) return fs::path("libraries") / served.substr(7);
  if (served.starts_with("/assets/")) return fs::path("assets/objects") / served.substr(8);
  if (served.starts_with("/v1/objects/") && served.ends_with(".xml"))
    return fs::path("assets/log_configs") / fs::path(served).filename();
  if (served.starts_with("/v1/objects/") && served.ends_with("/client.jar"))
    return fs::path("versions") / devworld::kDemoGameVersion /
           (std::string(devworld::kDemoGameVersion) + ".jar");
  if (served.starts_with("/v1/packages/") && served.ends_with(".json")) {
    const std::string name = fs::path(served).filename().string();
    if (name == std::string(devworld::kDemoAssetIndex) + ".json")
      return fs::path("assets/indexes") / name;
    // The modpacks are on the demo game version; other versions' profiles stay on the host.
    if (name == std::string(devworld::kDemoGameVersion) + ".json")
      return fs::path("versions") / devworld::kDemoGameVersion / name;
  }
  return std::nullopt;
}

// The names in the set must equal the whole path relative to the root, so the same name in a
// subfolder is still unexpected.
bool allowedExtra(const fs::path& relative) {
  const std::string text = relative.generic_string();
  static const std::set<std::string> files = {"launcher_profiles.json",  "fabric-installer.jar",
                                              "orvane-demo-report.json", ".orvane-index",
                                              ".orvane-index.clean",     ".orvane-kept.json"};
  if (files.contains(text)) return true;
  // The game's output of each run, kept beside the game.
  if (text.starts_with("logs/")) return true;
  // The Fabric installer's profile: versions/<loader id>/<loader id>.json.
  if (text.starts_with("versions/fabric-loader-") && text.ends_with(".json")) return true;
  return false;
}

}  // namespace

ExpectedFiles ExpectedInstall(const devworld::GameHost& host, const fs::path& gameRoot,
                              const fs::path& gameDir, const fs::path& modpackFiles) {
  ExpectedFiles out;
  const auto libraries = demoLibraries(host.MetaFiles());
  for (const auto* table : {&host.MetaFiles(), &host.FabricFiles()}) {
    for (const auto& [served, file] : *table) {
      if (auto place = placeOf(served, libraries.files))
        out[gameRoot / *place] = devworld::Sha1Hex(file.body);
    }
  }
  // What the natives folder holds: the native libraries of the archives.
  const auto natives = gameRoot / "versions" / devworld::kDemoGameVersion / "natives";
  // Profile order matters here: when two archives hold a library of the same name, the later one
  // overwrites the digest of the earlier.
  for (const auto& archive : libraries.nativeArchives) {
    for (const auto& [name, bytes] : nativeLibraries(host.MetaFiles().at(archive).body))
      out[natives / name] = devworld::Sha1Hex(bytes);
  }
  // An empty `modpackFiles` leaves the modpack's own files out of the expectation.
  if (!modpackFiles.empty()) {
    for (const auto& entry : fs::recursive_directory_iterator(modpackFiles)) {
      if (!entry.is_regular_file()) continue;
      std::string uri = entry.path().lexically_relative(modpackFiles).generic_string();
      // The marker is part of the source name only: "mods/a._CLIENT_.jar" is expected on disk as
      // "mods/a.jar".
      removeAll(uri, "._CLIENT_");
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), {}};
      out[gameDir / uri] = devworld::Sha1Hex(bytes);
    }
  }
  return out;
}

// The roots should not overlap, since a file reached through two of them is hashed and counted
// twice.
InstallCheck CheckInstall(const ExpectedFiles& expected, const std::vector<fs::path>& roots) {
  InstallCheck check;
  std::set<fs::path> seen;
  for (const auto& root : roots) {
    std::error_code ec;
    // A root that does not exist is no error here; the files expected below it are reported as
    // missing at the end.
    if (!fs::exists(root, ec)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
      if (entry.is_directory()) continue;
      const fs::path path = entry.path();
      auto it = expected.find(path);
      if (it == expected.end()) {
        const std::string name = path.filename().string();
        // Both the leading dot and the ending are needed: ".client.jar.part" is a leftover, while
        // "client.jar.part" goes on to the tests below.
        if (name.starts_with(".") &&
            (name.ends_with(".part") || name.ends_with(".part.validator"))) {
          check.leftovers.push_back(path.string());
          continue;
        }
        if (platform::IsReplacementTemporary(name) ||
            inNativesStaging(path.lexically_relative(root))) {
          check.temporaries.push_back(path.string());
          continue;
        }
        // The record has no entry in `expected`, so it is judged by its content and not counted in
        // `checked`.
        if (name == game::kNativesRecordName) {
          if (!recordMatches(path, expected)) check.wrong.push_back(path.string());
          continue;
        }
        if (!allowedExtra(path.lexically_relative(root))) check.unexpected.push_back(path.string());
        continue;
      }
      // Noted before hashing, so a file that is there but cannot be read is listed as wrong and
      // not also as missing.
      seen.insert(path);
      auto digest = net::FileSha1(path.string());
      ++check.checked;
      if (!digest || hex(*digest) != it->second) check.wrong.push_back(path.string());
    }
  }
  for (const auto& [path, sha1] : expected) {
    // Expected files outside the given roots were not looked for, so they are not reported as
    // missing.
    bool underRoot = false;
    for (const auto& root : roots)
      if (platform::IsInside(path, root)) underRoot = true;
    if (underRoot && !seen.contains(path)) check.missing.push_back(path.string());
  }
  filesChecked += check.checked;
  return check;
}

// Missing files are cut down to their number and the first path, or "-" when there are none;
// partial fetches are given as a number alone.
std::string InstallCheck::Describe() const {
  return fmt::format(
      "{} checked; wrong: [{}]; unexpected: [{}]; temporaries: [{}]; missing: {} (first: {}); "
      "partial fetches: {}",
      checked, fmt::join(wrong, ", "), fmt::join(unexpected, ", "), fmt::join(temporaries, ", "),
      missing.size(), missing.empty() ? "-" : missing.front(), leftovers.size());
}

int FilesCheckedSoFar() {
  return filesChecked.load();
}

}  // namespace orvane::reliability
