// What a runtime unpacked from an archive held when it was unpacked: every
// regular file's path, size and SHA-1, and the SHA-256 of the archive. The
// record lies inside the runtime's folder, so it is written before the folder
// moves into place and goes wherever the folder goes.
#pragma once

#include <string>

#include "util/error.hpp"

namespace orvane::runtime {

// The record's file name inside the runtime's folder; it is not a file of the
// runtime itself.
inline constexpr const char* kUnpackedRecordName = ".orvane-unpacked.json";

// Hashes every regular file under `home` and writes the record of an archive
// whose digest is `archiveSha256`.
Result<> RecordUnpackedRuntime(const std::string& home, const std::string& archiveSha256);

// Checks every file the record of `home` lists: by its stamp where the
// verification index `indexFile` vouches for it (unless `trustIndex` is
// false), by hashing it otherwise; the index then holds what was found right.
// Fails with what was found when the record is missing or damaged, names
// another archive than `archiveSha256`, or a file is missing or differs from
// the archive's.
Result<> CheckUnpackedRuntime(const std::string& home, const std::string& archiveSha256,
                              const std::string& indexFile, bool trustIndex);

}  // namespace orvane::runtime
