/*
 * Walks each outermost folder once, picking files by name alone, then checks each pick against the
 * wanted set, its file type and its age before removing it. Failures on one file never stop the
 * sweep, so the returned count covers only files actually removed.
 */
#include "net/leftover_sweep.hpp"

#include <algorithm>
#include <system_error>

#include "net/part_fetch.hpp"
#include "platform/atomic_file.hpp"
#include "platform/beneath.hpp"
#include "platform/file_walk.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or below it (both lexically normal).
bool isWithin(const fs::path& inner, const fs::path& outer) {
  // Compares whole path components, not characters: "/a/bc" is not within "/a/b", because "bc"
  // differs from "b".
  auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end == outer.end();
}

// The folders to walk: a folder inside another one is walked with it.
std::vector<fs::path> outermost(const std::vector<std::string>& folders) {
  std::vector<fs::path> all;
  for (const auto& folder : folders) all.push_back(fs::path(folder).lexically_normal());
  std::vector<fs::path> kept;
  for (const auto& folder : all) {
    // Equal folders don't count as inside each other, or a folder listed twice would be dropped
    // altogether; the search in `kept` then removes the repeat.
    const bool inside = std::any_of(all.begin(), all.end(), [&](const fs::path& other) {
      return other != folder && isWithin(folder, other);
    });
    if (!inside && std::find(kept.begin(), kept.end(), folder) == kept.end())
      kept.push_back(folder);
  }
  return kept;
}

}  // namespace

std::size_t SweepLeftovers(const std::vector<std::string>& folders,
                           const std::unordered_set<std::string>& wanted,
                           fs::file_time_type before) {
  std::size_t removed = 0;
  const auto isLeftover = [](std::string_view name) {
    return !PartOwnerName(name).empty() || platform::IsReplacementTemporary(name);
  };
  for (const auto& folder : outermost(folders)) {
    const auto sweep = [&](const std::string& leftover) {
      const fs::path file(leftover);
      // A part and its validator give the same owner: ".a.jar.part.validator" yields "a.jar". An
      // empty owner means a replacement temporary, which `wanted` cannot keep.
      const std::string owner = PartOwnerName(file.filename().string());
      if (!owner.empty() && wanted.contains((file.parent_path() / owner).string())) return;
      std::error_code ec;
      // The link itself is examined, so a link to a regular file is skipped.
      if (!fs::is_regular_file(fs::symlink_status(leftover, ec))) return;
      const auto written = fs::last_write_time(leftover, ec);
      // An unreadable time or one equal to `before` keeps the file.
      if (ec || written >= before) return;
      // Removed as what it is: a link swapped in meanwhile goes, its target stays.
      if (auto gone = platform::RemoveBeneath(folder, file); gone) {
        ++removed;
      } else if (!gone.error().Is<platform::NotFound>()) {
        log::Warning("unable to remove {}: {}", leftover, gone.error());
      }
    };
    platform::ForEachFileNamed(folder.string(), isLeftover, sweep);
  }
  if (removed > 0) log::Debug("removed {} files left by earlier runs", removed);
  return removed;
}

}  // namespace orvane::net
