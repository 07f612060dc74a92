#include "game/natives_folder.hpp"

#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/meta/hash_sha1.hpp"
#include "game/meta/paths.hpp"
#include "game/natives.hpp"
#include "net/download.hpp"
#include "platform/atomic_file.hpp"
#include "platform/beneath.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace orvane::game {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".natives-";

struct RecordedArchive {
  std::string Path, Sha1;
};

struct RecordedFile {
  std::string Name, Sha1;
  std::int64_t Size = 0;
};

struct Record {
  std::vector<RecordedArchive> Archives;
  std::vector<RecordedFile> Files;
};

Result<> ReadJSON(const nlohmann::json& value, RecordedArchive& out) {
  return json::Fields(value, "recorded archive is not an object")
      .Required("path", out.Path)
      .Required("sha1", out.Sha1)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& value, RecordedFile& out) {
  return json::Fields(value, "recorded file is not an object")
      .Required("name", out.Name)
      .Required("size", out.Size)
      .Required("sha1", out.Sha1)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& value, Record& out) {
  return json::Fields(value, "the record is not an object")
      .Required("archives", out.Archives)
      .Required("files", out.Files)
      .Done();
}

std::string hexOf(const net::Sha1Digest& digest) {
  return meta::HashSha1::FromDigest(digest).Text();
}

fs::path recordPath(const fs::path& nativesDir) {
  return nativesDir.parent_path() / kNativesRecordName;
}

bool sameArchives(const std::vector<RecordedArchive>& recorded,
                  const std::vector<NativeArchive>& archives) {
  if (recorded.size() != archives.size()) return false;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    if (recorded[i].Path != archives[i].path) return false;
    // Without a digest from the profile (a start without the network) the
    // archive is the one the record names.
    if (net::IsZero(archives[i].sha1)) continue;
    auto sha1 = meta::convertSha1(recorded[i].Sha1);
    if (!sha1 || *sha1 != archives[i].sha1) return false;
  }
  return true;
}

Result<> checkFile(const fs::path& nativesDir, const RecordedFile& file) {
  if (!platform::IsPlainName(file.Name)) return Fail("the natives' record is damaged");
  const fs::path path = nativesDir / file.Name;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return Fail("{} is missing", file.Name);
  auto sha1 = meta::convertSha1(file.Sha1);
  if (!sha1) return Fail("the natives' record is damaged");
  auto hashed = net::HashFile(path.string());
  if (!hashed)
    return Fail(Wrap(hashed.error(), "{} cannot be read: {}", file.Name, hashed.error()));
  if (hashed->bytes != file.Size || hashed->digest != *sha1)
    return Fail("{} differs from its archive", file.Name);
  return {};
}

// Folders a stopped unpacking left beside the natives folder.
void removeStaging(const std::string& root, const fs::path& parent) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const auto name = entry.path().filename().string();
    if (!IsNativesStaging(name)) continue;
    if (auto removed = platform::RemoveTreeBeneath(root, entry.path()); !removed)
      log::Error("{}", removed.error());
  }
}

// The record of what `staging` holds, unpacked from `archives`.
Result<nlohmann::json> recordOf(const std::string& root, const fs::path& staging,
                                const std::vector<NativeArchive>& archives) {
  nlohmann::json listedArchives = nlohmann::json::array();
  for (const auto& archive : archives) {
    net::Sha1Digest sha1 = archive.sha1;
    if (net::IsZero(sha1)) {
      auto hashed = net::FileSha1(meta::JoinPath({root, archive.path}));
      if (!hashed) return Fail(hashed.error());
      sha1 = *hashed;
    }
    listedArchives.push_back({{"path", archive.path}, {"sha1", hexOf(sha1)}});
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(staging, ec))
    names.push_back(entry.path().filename().string());
  if (ec) return Fail("read {}: {}", staging.string(), ec.message());
  std::sort(names.begin(), names.end());
  nlohmann::json files = nlohmann::json::array();
  for (const auto& name : names) {
    auto hashed = net::HashFile((staging / name).string());
    if (!hashed) return Fail(hashed.error());
    files.push_back({{"name", name}, {"size", hashed->bytes}, {"sha1", hexOf(hashed->digest)}});
  }
  return nlohmann::json{{"archives", std::move(listedArchives)}, {"files", std::move(files)}};
}

// Unpacks every archive into `staging`; fails naming the first that cannot be.
Result<> unpackInto(const std::string& root, const fs::path& staging,
                    const std::vector<NativeArchive>& archives) {
  for (const auto& archive : archives) {
    const auto path = meta::JoinPath({root, archive.path});
    if (auto done = DecompressAll(path, staging.string()); !done) {
      log::Error("[AM] Decompressing Failed: {}; {}", path, done.error());
      return Fail(
          Wrap(done.error(), "unable to unpack native libraries from {}: {}", path, done.error())
              .With(NativesFailures{{path}}));
    }
    log::Info("[AM] Extracted: {}", path);
  }
  return {};
}

// Puts `staging` where `nativesDir` is, then writes its record. A record
// is never beside a folder it does not describe: the old one goes first.
Result<> moveIntoPlace(const std::string& root, const fs::path& staging, const fs::path& nativesDir,
                       const nlohmann::json& record, const std::string& suffix) {
  const auto recordFile = recordPath(nativesDir);
  if (auto removed = platform::RemoveBeneath(root, recordFile);
      !removed && !removed.error().Is<platform::NotFound>())
    return removed;
  const auto aside = nativesDir.parent_path() / (std::string(kStagingPrefix) + "old-" + suffix);
  std::error_code ec;
  const bool present = fs::exists(fs::symlink_status(nativesDir, ec));
  if (present) {
    if (auto moved = platform::RenameBeneath(root, nativesDir, aside); !moved) return moved;
  }
  if (auto moved = platform::RenameBeneath(root, staging, nativesDir); !moved) return moved;
  if (auto written = platform::ReplaceFileAtomically(recordFile, record.dump(), 0644,
                                                     platform::Durability::Unsynced);
      !written)
    return written;
  if (present) {
    if (auto removed = platform::RemoveTreeBeneath(root, aside); !removed)
      log::Error("{}", removed.error());
  }
  return {};
}

}  // namespace

bool IsNativesStaging(std::string_view name) {
  return name.starts_with(kStagingPrefix);
}

Result<> CheckNatives(const std::string& nativesDir, const std::vector<NativeArchive>& archives) {
  const auto text = platform::ReadWholeFile(recordPath(nativesDir));
  if (!text) return Fail("the natives have no record");
  auto record = json::Decode<Record>(*text);
  if (!record)
    return Fail(Wrap(record.error(), "the natives' record is damaged: {}", record.error()));
  if (!sameArchives(record->Archives, archives))
    return Fail("the natives were unpacked from other archives");
  for (const auto& file : record->Files) {
    if (auto same = checkFile(nativesDir, file); !same) return same;
  }
  return {};
}

Result<> EnsureNatives(const std::string& root, const std::string& nativesDir,
                       const std::vector<NativeArchive>& archives) {
  if (archives.empty()) return {};
  const fs::path natives = fs::path(nativesDir).lexically_normal();
  removeStaging(root, natives.parent_path());
  auto checked = CheckNatives(natives.string(), archives);
  if (checked) return {};
  log::Info("[AM] unpacking native libraries into {}: {}", natives.string(), checked.error());

  std::vector<std::string> damaged;
  for (const auto& archive : archives) {
    const auto path = meta::JoinPath({root, archive.path});
    if (!net::IsZero(archive.sha1) && !net::FileHolds(path, archive.sha1)) damaged.push_back(path);
  }
  if (!damaged.empty())
    return Fail(Errorf("native library archives are damaged: {}", fmt::join(damaged, ", "))
                    .With(NativesFailures{std::move(damaged)}));

  auto suffix = RandomHex(6);
  if (!suffix) return Fail(suffix.error());
  const auto staging = natives.parent_path() / (std::string(kStagingPrefix) + *suffix);
  if (auto made = platform::MakeDirsBeneath(root, staging); !made)
    return Fail(Wrap(made.error(), "unable to create dirs: {}", made.error()));
  auto done = [&]() -> Result<> {
    if (auto unpacked = unpackInto(root, staging, archives); !unpacked) return unpacked;
    auto record = recordOf(root, staging, archives);
    if (!record) return Fail(record.error());
    if (auto moved = moveIntoPlace(root, staging, natives, *record, *suffix); !moved)
      return Fail(
          Wrap(moved.error(), "unable to put native libraries in place: {}", moved.error()));
    return {};
  }();
  if (auto removed = platform::RemoveTreeBeneath(root, staging); !removed)
    log::Error("{}", removed.error());
  return done;
}

}  // namespace orvane::game
