// The last modpack list the sync service sent, kept in the cache folder so the
// selector has something to show while the service cannot be reached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "game/server.hpp"
#include "util/error.hpp"

namespace orvane::game {

struct KeptModpackList {
  std::vector<ModpackInfo> Modpacks;
  std::int64_t FetchedAt = 0;  // seconds since the epoch
};

// Replaces the kept list in `cacheDir` with `list`.
Result<> KeepModpackList(const std::filesystem::path& cacheDir, const KeptModpackList& list);

// The kept list in `cacheDir`; nothing when there is none. A damaged file is
// logged and ignored, and a modpack whose id is not a plain folder name or
// whose server address does not parse is left out, as in a live list.
std::optional<KeptModpackList> ReadKeptModpackList(const std::filesystem::path& cacheDir);

}  // namespace orvane::game
