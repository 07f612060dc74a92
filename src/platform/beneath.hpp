// Changing what lies beneath a root folder without following any link below
// it: each folder on the way is opened as a folder that is not a link, so a
// link planted in a cache or a game folder (by a hostile manifest or another
// program) can neither send a write, a removal or a mode change elsewhere nor
// be passed through. A link met on the way fails with LinkRefused. `path` lies
// lexically under `root`, or is relative to an absolute `root`; one that
// climbs out is refused.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file.hpp"
#include "platform/text_encoding.hpp"
#include "util/error.hpp"

namespace orvane::platform {

// A path and the folder below which no link in it is followed. Made from a
// path alone, the root is the path's own folder: only a link at the name
// itself is refused then.
struct PathBeneath {
  PathBeneath(std::filesystem::path rootFolder, std::filesystem::path file)
      : root(std::move(rootFolder)), path(std::move(file)) {}
  PathBeneath(const std::filesystem::path& file)
      : PathBeneath(file.has_parent_path() ? file.parent_path() : ".", file) {}
  PathBeneath(std::string_view utf8) : PathBeneath(PathFromUtf8(utf8)) {}
  PathBeneath(const std::string& utf8) : PathBeneath(PathFromUtf8(utf8)) {}
  PathBeneath(const char* utf8) : PathBeneath(PathFromUtf8(utf8)) {}

  // The same root with `file` as the path.
  PathBeneath With(std::filesystem::path file) const { return {root, std::move(file)}; }

  std::filesystem::path root;
  std::filesystem::path path;  // lexically under root
};

// Makes the folder `path` and its missing ancestors below `root`.
Result<> MakeDirsBeneath(const std::filesystem::path& root, const std::filesystem::path& path,
                         unsigned mode = kFolderMode);

// Removes the file, link (never its target) or empty folder at `path`;
// NotFound when nothing is there.
Result<> RemoveBeneath(const std::filesystem::path& root, const std::filesystem::path& path);

// Removes whatever is at `path`, a folder with everything in it; links are
// removed as links. Nothing there is fine.
Result<> RemoveTreeBeneath(const std::filesystem::path& root, const std::filesystem::path& path);

// Renames `from` to `to`, replacing what `to` names (a link there is replaced,
// not followed).
Result<> RenameBeneath(const std::filesystem::path& root, const std::filesystem::path& from,
                       const std::filesystem::path& to);

// Lets everyone who may read the file at `path` run it.
Result<> MakeExecutableBeneath(const std::filesystem::path& root,
                               const std::filesystem::path& path);

// Makes `link` a link to `target` (relative to the link's folder), replacing
// whatever is at `link`, when `target` resolved through the links already
// there names something strictly inside `root`; refused otherwise, and so is
// a target that climbs with ".." past an element that does not exist yet
// (what it would climb from is not known). Missing folders of `link` are made.
Result<> MakeLinkBeneath(const std::filesystem::path& root, const std::filesystem::path& link,
                         const std::filesystem::path& target);

}  // namespace orvane::platform
