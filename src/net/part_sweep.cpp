/*
 * Deletes leftovers of unfinished fetches that are no longer wanted and are older than a cutoff.
 * The folders are first cut down to the outermost ones, then walked with their subfolders. A
 * leftover's name leads back to the file it was fetched for, whose path is looked up in the wanted
 * set. A walk that fails ends quietly, and the next folder follows.
 */
#include "net/part_sweep.hpp"

#include <algorithm>
#include <system_error>

#include "net/part_fetch.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or below it (both lexically normal).
bool isWithin(const fs::path& inner, const fs::path& outer) {
  // Compares whole path elements, so /a/bc is not within /a/b though its text starts the same.
  auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end == outer.end();
}

// The folders to walk: a folder inside another one is walked with it.
std::vector<fs::path> outermost(const std::vector<std::string>& folders) {
  std::vector<fs::path> all;
  for (const auto& folder : folders) all.push_back(fs::path(folder).lexically_normal());
  std::vector<fs::path> kept;
  for (const auto& folder : all) {
    // Equal folders are not inside each other, or one listed twice would drop out altogether; the
    // find below keeps it once.
    const bool inside = std::any_of(all.begin(), all.end(), [&](const fs::path& other) {
      return other != folder && isWithin(folder, other);
    });
    if (!inside && std::find(kept.begin(), kept.end(), folder) == kept.end())
      kept.push_back(folder);
  }
  return kept;
}

}  // namespace

std::size_t SweepParts(const std::vector<std::string>& folders,
                       const std::unordered_set<std::string>& wanted, fs::file_time_type before) {
  std::size_t removed = 0;
  for (const auto& folder : outermost(folders)) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const auto& entry = *it;
      const std::string owner = PartOwnerName(entry.path().filename().native());
      if (owner.empty()) continue;
      std::error_code statEc;
      // is_regular_file follows links, hence the second test.
      if (!entry.is_regular_file(statEc) || entry.is_symlink(statEc)) continue;
      // /g/.a.jar.part looks up /g/a.jar, so `wanted` must spell paths as the walk does, from the
      // normalised folder.
      if (wanted.contains((entry.path().parent_path() / owner).string())) continue;
      const auto written = entry.last_write_time(statEc);
      if (statEc || written >= before) continue;
      if (fs::remove(entry.path(), statEc)) {
        ++removed;
      } else if (statEc) {
        log::Warning("unable to remove {}: {}", entry.path().string(), statEc.message());
      }
    }
  }
  if (removed > 0) log::Debug("removed {} parts of files no longer wanted", removed);
  return removed;
}

}  // namespace orvane::net
