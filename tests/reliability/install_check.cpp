#include "install_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "game/content.hpp"
#include "game/meta/profile_json.hpp"
#include "net/download.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"

namespace orvane::reliability {

namespace fs = std::filesystem;

namespace {

std::atomic<int> filesChecked{0};

std::string hex(const net::Sha1Digest& digest) {
  std::string out;
  for (auto b : digest) out += fmt::format("{:02x}", b);
  return out;
}

void removeAll(std::string& text, std::string_view part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part))
    text.erase(at, part.size());
}

// The library files the demo game version needs on this system, by the
// path they are served under: those of the libraries its rules allow.
std::set<std::string> demoLibraries(const devworld::FileTable& served) {
  std::set<std::string> out;
  const auto& traits = platform::PlatformTraits::Current();
  const std::string profileName = std::string(devworld::kDemoGameVersion) + ".json";
  for (const auto& [path, file] : served) {
    if (!path.starts_with("/v1/packages/") || fs::path(path).filename() != profileName) continue;
    auto profile = json::Decode<meta::JSONVanilla>(file.body);
    if (!profile) continue;
    for (const auto& lib : profile->Libraries) {
      if (!lib.NativeAllows(meta::RuleEnvironment(traits))) continue;
      if (!lib.Downloads.Artifact.Path.empty())
        out.insert("/libraries/" + lib.Downloads.Artifact.Path);
      if (auto natives = lib.GetNatives(traits)) out.insert("/libraries/" + natives->Path);
    }
  }
  return out;
}

// Paths the hosts serve that land somewhere known below the game root when
// the demo game version is prepared.
std::optional<fs::path> placeOf(const std::string& served, const std::set<std::string>& libraries) {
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

bool allowedExtra(const fs::path& relative) {
  const std::string text = relative.generic_string();
  static const std::set<std::string> files = {"launcher_profiles.json", "fabric-installer.jar",
                                              "orvane-demo-report.json", ".orvane-index",
                                              ".orvane-kept.json"};
  if (files.contains(text)) return true;
  if (text.find("/natives/") != std::string::npos || text.starts_with("natives/")) return true;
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
      if (auto place = placeOf(served, libraries))
        out[gameRoot / *place] = devworld::Sha1Hex(file.body);
    }
  }
  if (!modpackFiles.empty()) {
    for (const auto& entry : fs::recursive_directory_iterator(modpackFiles)) {
      if (!entry.is_regular_file()) continue;
      std::string uri = entry.path().lexically_relative(modpackFiles).generic_string();
      removeAll(uri, "._CLIENT_");
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), {}};
      out[gameDir / uri] = devworld::Sha1Hex(bytes);
    }
  }
  return out;
}

InstallCheck CheckInstall(const ExpectedFiles& expected, const std::vector<fs::path>& roots) {
  InstallCheck check;
  std::set<fs::path> seen;
  for (const auto& root : roots) {
    std::error_code ec;
    if (!fs::exists(root, ec)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
      if (entry.is_directory()) continue;
      const fs::path path = entry.path();
      auto it = expected.find(path);
      if (it == expected.end()) {
        const std::string name = path.filename().string();
        if (name.starts_with(".") &&
            (name.ends_with(".part") || name.ends_with(".part.validator"))) {
          check.leftovers.push_back(path.string());
          continue;
        }
        if (platform::IsReplacementTemporary(name)) {
          check.temporaries.push_back(path.string());
          continue;
        }
        if (!allowedExtra(path.lexically_relative(root))) check.unexpected.push_back(path.string());
        continue;
      }
      seen.insert(path);
      auto digest = net::FileSha1(path.string());
      ++check.checked;
      if (!digest || hex(*digest) != it->second) check.wrong.push_back(path.string());
    }
  }
  for (const auto& [path, sha1] : expected) {
    bool underRoot = false;
    for (const auto& root : roots)
      if (platform::IsInside(path, root)) underRoot = true;
    if (underRoot && !seen.contains(path)) check.missing.push_back(path.string());
  }
  filesChecked += check.checked;
  return check;
}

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
