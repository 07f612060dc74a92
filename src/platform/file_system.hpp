// The file-system checks every layer shares: folder creation, the one check
// that names from the network (modpack ids, manifest entries, archive
// entries, paths in game metadata) pass before they become paths, and the one
// check of where a path leads once links are followed. The name check refuses
// the same things on every platform, so a name that is harmless here cannot
// reach a Windows player as a drive or a "\"-separated climb.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/system_error.hpp"
#include "util/error.hpp"

namespace orvane::platform {

// Creates `dir` and every missing ancestor with the POSIX bits `mode` (less
// the process's mask). An existing folder is fine; a file in the way fails.
Result<> MakeDirs(const std::filesystem::path& dir, unsigned mode = 0755);

// Creates the one folder `dir` (its parent must exist) with exactly the POSIX
// bits `mode`, whatever the process's mask.
Result<> MakeFolder(const std::filesystem::path& dir, unsigned mode);

// Puts the folder's entries (names made, renamed or removed) on storage; a
// system whose file system journals them has nothing to do.
Result<> SyncFolder(const std::filesystem::path& dir);

// Hides the file from the user's ordinary view, where a name alone does not
// (a leading full stop hides it on POSIX systems).
Result<> HideFile(const std::filesystem::path& file);

// Renames `from` to `to`, replacing a file at `to` in one step.
Result<> RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` unless something is at `to`, which fails with
// AlreadyExists and leaves both as they are.
Result<> RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `relative` ("/"-separated, or by the platform's own separator, as
// the game's paths are joined) names something inside any folder it is
// joined to: not empty, not absolute, no drive or volume prefix (no ":"), no
// backslash but Windows' separator, no NUL, and no empty, "." or ".."
// element.
bool IsContainedRelativePath(std::string_view relative);

// Whether `name` is a single such element: one file or folder name.
bool IsPlainName(std::string_view name);

// Whether `path`, cleaned, is the cleaned `base` or lies under it, as text.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& base);

// What to make of ".." after an element that does not exist yet: taken as
// written, or a reason to give up (what it climbs from is not known yet).
enum class ClimbAfterMissing { Lexical, Refused };

// `path` made absolute, every link among its existing elements replaced by
// what it points to, as the system follows it; the elements after the first
// missing one as written. Nothing when links loop or a climb is refused.
std::optional<std::filesystem::path> ResolveExisting(
    const std::filesystem::path& path, ClimbAfterMissing climb = ClimbAfterMissing::Lexical);

// Whether `path`, resolved as above, is `root` (resolved the same way) or lies
// under it: the containment check for anything the file system will follow.
bool ResolvesInside(const std::filesystem::path& root, const std::filesystem::path& path);

// `base` joined with `relative`, when `relative` passes the check above (so
// the join stays inside `base`).
Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative);
// The same for a base given as text, as text: what path.string() of the
// above gives, without parsing a path where the system's paths are UTF-8.
Result<std::string> SafeJoinText(const std::string& base, std::string_view relative);

}  // namespace orvane::platform
