// Keeping a modpack's mods folder equal to its manifest.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "game/launcher.hpp"
#include "platform/beneath.hpp"
#include "sync/sync_file_info.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

namespace fs = std::filesystem;

// Depth first, each folder before its contents, entries in lexical order.
// Only a failure to list `folder` itself is returned; deeper ones are passed
// over. Links are visited but never followed, so removing one removes the
// link, not what it points to.
std::error_code walk(const fs::path& folder, const std::function<void(const fs::path&)>& visit) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  if (ec) return ec;
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    visit(entry);
    std::error_code typeError;
    const auto status = fs::symlink_status(entry, typeError);
    if (!typeError && fs::is_directory(status)) walk(entry, visit);
  }
  return {};
}

}  // namespace

void Launcher::cleanFiles() const {
  if (!manifest_) return;
  std::set<std::string> wanted;
  for (const auto& entry : manifest_->files())
    wanted.insert(sync::StripClientMarker(entry.file().uri()));

  fs::path gameDir = fs::path(gameDir_).lexically_normal();
  if (!gameDir.has_filename()) gameDir = gameDir.parent_path();
  const fs::path mods = gameDir / "mods";
  std::error_code ec;
  const auto modsStatus = fs::symlink_status(mods, ec);
  if (!fs::exists(modsStatus)) return;  // a missing mods folder is no error
  // Walking through a link would remove the files of whatever it points to.
  if (!fs::is_directory(modsStatus)) {
    log::Error("failed to clean files: {}: not a folder (a link or a file)", mods.string());
    return;
  }

  const auto walked = walk(mods, [&](const fs::path& path) {
    // Relative to the game folder, with "/" between its elements.
    const std::string rel = path.lexically_relative(gameDir).generic_string();
    if (wanted.contains(rel)) return;
    // Nothing below the game folder is followed: a link is removed as a link,
    // and one swapped in for a folder on the way stops the removal.
    if (auto removed = platform::RemoveBeneath(gameDir, path); !removed) {
      log::Error("failed to remove file: {}; {}", path.string(), removed.error());
      return;
    }
    log::Info("removed file: {}", rel);
  });
  if (walked) log::Error("failed to clean files: {}: {}", mods.string(), walked.message());
}

}  // namespace orvane::game
