/*
 * Writes down what an unpacked runtime holds and later compares the folder with that record.
 * RecordUnpackedRuntime hashes the regular files and stores them as JSON inside the folder, and
 * CheckUnpackedRuntime decodes the same JSON and tests each listed file. The verification index
 * spares hashing files unchanged since an earlier check, and is rewritten when it no longer
 * matches what was found.
 */
#include "game/runtime/unpacked_record.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/meta/hash_sha1.hpp"
#include "game/runtime/extract.hpp"
#include "net/download.hpp"
#include "net/verify_index.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "util/ascii.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::runtime {

namespace {

namespace fs = std::filesystem;

struct RecordedFile {
  std::string Path, Sha1;
  std::int64_t Size = 0;
};

// The keys here and in the reader of Record must match those RecordUnpackedRuntime writes by hand,
// or each new record would be taken for a damaged one.
Result<> ReadJSON(const nlohmann::json& value, RecordedFile& out) {
  return json::Fields(value, "recorded file is not an object")
      .Required("path", out.Path)
      .Required("size", out.Size)
      .Required("sha1", out.Sha1)
      .Done();
}

struct Record {
  std::string ArchiveSha256;
  std::vector<RecordedFile> Files;
};

Result<> ReadJSON(const nlohmann::json& value, Record& out) {
  return json::Fields(value, "the record is not an object")
      .Required("archiveSha256", out.ArchiveSha256)
      .Required("files", out.Files)
      .Done();
}

// Every regular file under `home` but the record and the verification index,
// "/"-separated and sorted.
Result<std::vector<std::string>> regularFiles(const fs::path& home) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so a link to a file would pass it. The second test leaves
    // links out of the record.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    auto relative = it->path().lexically_relative(home).generic_string();
    // The record cannot hold its own hash, and the index is rewritten by later checks, so neither
    // can be listed.
    if (relative != kUnpackedRecordName && relative != kRuntimeIndexName)
      out.push_back(std::move(relative));
  }
  if (ec) return Fail("read {}: {}", home.string(), ec.message());
  // Directory iteration has no fixed order, and sorting gives the same list for the same files.
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the file at `path` is the one recorded, the index's word taken
// for a file unchanged since (true when it was); fails with what differs.
Result<bool> checkFile(const fs::path& path, const RecordedFile& file, const net::Sha1Digest& sha1,
                       const net::VerifyIndex& index, net::IndexLines& right) {
  std::error_code ec;
  // The link itself is looked at, so a link standing in for a recorded file counts as missing,
  // even if it leads to equal content.
  const auto status = fs::symlink_status(path, ec);
  if (!fs::is_regular_file(status)) return Fail("{} is missing", file.Path);
  auto stamp = platform::StatFile(path.string());
  if (!stamp) return Fail(Wrap(stamp.error(), "{} cannot be read: {}", file.Path, stamp.error()));
  // Comparing sizes first settles many differences without reading the file.
  if (stamp->size != file.Size) return Fail("{} differs from the archive", file.Path);
  if (const auto line = index.Vouches(path.string(), *stamp, sha1)) {
    right.AddVouched(*line);
    return true;
  }
  auto hashed = net::HashFile(path.string());
  if (!hashed)
    return Fail(Wrap(hashed.error(), "{} cannot be read: {}", file.Path, hashed.error()));
  if (hashed->digest != sha1) return Fail("{} differs from the archive", file.Path);
  // The stamp comes from the hashing, not from the earlier StatFile call, so the index line pairs
  // the digest with the stamp that belongs to it.
  right.Add(path.string(), hashed->stamp, sha1);
  return false;
}

}  // namespace

Result<> RecordUnpackedRuntime(const std::string& home, const std::string& archiveSha256) {
  auto files = regularFiles(home);
  if (!files) return Fail(files.error());
  nlohmann::json listed = nlohmann::json::array();
  for (const auto& relative : *files) {
    auto hashed = net::HashFile((fs::path(home) / relative).string());
    if (!hashed) return Fail(hashed.error());
    listed.push_back({{"path", relative},
                      {"size", hashed->bytes},
                      {"sha1", meta::HashSha1::FromDigest(hashed->digest).Text()}});
  }
  const nlohmann::json record = {{"archiveSha256", AsciiLower(archiveSha256)},
                                 {"files", std::move(listed)}};
  // A record a crash cut short only means the runtime is unpacked again when
  // it is verified.
  return platform::ReplaceFileAtomically(fs::path(home) / kUnpackedRecordName, record.dump(), 0644,
                                         platform::Durability::Unsynced);
}

Result<> CheckUnpackedRuntime(const std::string& home, const std::string& archiveSha256,
                              const std::string& indexFile, bool trustIndex) {
  const auto text = platform::ReadWholeFile(fs::path(home) / kUnpackedRecordName);
  // The callers get phrases such as "it has no record", which read as the second half of a
  // sentence naming the runtime.
  if (!text) return Fail("it has no record of its files");
  auto record = json::Decode<Record>(*text);
  if (!record) return Fail(Wrap(record.error(), "its record is damaged: {}", record.error()));
  if (AsciiLower(record->ArchiveSha256) != AsciiLower(archiveSha256))
    return Fail("it was unpacked from another archive");
  // An empty index vouches for nothing, so without trust each listed file is hashed.
  const auto index = trustIndex ? net::VerifyIndex::Load(indexFile) : net::VerifyIndex();
  net::IndexLines right;
  std::size_t vouched = 0;
  for (const auto& file : record->Files) {
    // The path comes from a file on disk, so it is joined with the containment check again. A bad
    // path or SHA-1 means a damaged record, not a damaged runtime file.
    auto path = platform::SafeJoin(home, file.Path);
    if (!path) return Fail(Wrap(path.error(), "its record is damaged: {}", path.error()));
    auto sha1 = meta::convertSha1(file.Sha1);
    if (!sha1) return Fail(Wrap(sha1.error(), "its record is damaged: {}", sha1.error()));
    auto same = checkFile(*path, file, *sha1, index, right);
    if (!same) return Fail(same.error());
    vouched += *same ? 1 : 0;
  }
  log::Debug("the Java runtime {} is as unpacked: {} files, {} of them hashed", home, right.Files(),
             right.Files() - vouched);
  // Only a cache, left as it is when it vouched for exactly these files.
  if (vouched != right.Files() || vouched != index.Size()) {
    // With 9 listed files, all vouched for, and 10 lines in the old index, 9 differs from 10 and
    // the stale line is dropped by saving. A failed save is only a warning, since it costs no more
    // than hashing again next time.
    if (auto saved = std::move(right).Save(indexFile); !saved)
      log::Warning("unable to save the verification index: {}", saved.error());
  }
  return {};
}

}  // namespace orvane::runtime
