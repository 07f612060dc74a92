// A version's natives folder and the record beside it: what each native
// library unpacked from the version's archives holds (size and SHA-1), so a
// library cut short or changed is found before the game starts and unpacked
// again. Unpacking goes into a fresh folder beside the natives folder, which
// then takes its place: the natives folder is either the previous one or
// the complete new one, never half of each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/download_info.hpp"
#include "util/error.hpp"

namespace orvane::game {

// A native archive of a version: its path under the game root and its digest
// (all zero when the profile gave none).
struct NativeArchive {
  std::string path;
  net::Sha1Digest sha1{};

  bool operator==(const NativeArchive&) const = default;
};

// Payload of the error when native libraries could not be unpacked: the
// archives concerned (full paths).
struct NativesFailures {
  std::vector<std::string> Archives;
};

// The record's file name, in the folder that holds the natives folder.
inline constexpr std::string_view kNativesRecordName = ".orvane-natives.json";

// Whether `name` is a folder an unpacking puts beside the natives folder;
// one is left there only when the launcher was stopped while unpacking.
bool IsNativesStaging(std::string_view name);

// Whether `nativesDir` holds what its record says was unpacked from
// `archives`; fails saying what differs. Files the record does not name
// (the game's own) are not looked at.
Result<> CheckNatives(const std::string& nativesDir, const std::vector<NativeArchive>& archives);

// Makes `nativesDir` (under the game root `root`) hold the native libraries
// of `archives`, in their order (a later file of a name replaces an earlier
// one), unless it does already: each archive is checked against its digest,
// unpacked beside the folder, recorded and moved into place. An archive that
// is damaged or cannot be unpacked fails with NativesFailures naming it.
Result<> EnsureNatives(const std::string& root, const std::string& nativesDir,
                       const std::vector<NativeArchive>& archives);

}  // namespace orvane::game
