// The file-system calls every layer shares: the text of a failed system call,
// folder creation, and the one check that names from the network (modpack
// ids, manifest entries, archive entries, paths in game metadata) pass before
// they become paths. The check refuses the same things on every platform, so
// a name that is harmless here cannot reach a Windows player as a drive or a
// "\"-separated climb.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace orvane::platform {

// "<op> <path>: <the system's text for code>".
Error SystemError(std::string_view op, std::string_view path, int code);

// Creates `dir` and every missing ancestor with `mode` (less the process's
// mask). An existing folder is fine; a file in the way fails with ENOTDIR.
Result<> MakeDirs(const std::filesystem::path& dir, mode_t mode = 0755);

// Whether `relative` ("/"-separated) names something inside any folder it is
// joined to: not empty, not absolute, no drive or volume prefix (no ":"), no
// backslash, no NUL, and no empty, "." or ".." element.
bool IsContainedRelativePath(std::string_view relative);

// Whether `name` is a single such element: one file or folder name.
bool IsPlainName(std::string_view name);

// Whether `path`, cleaned, is the cleaned `base` or lies under it.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& base);

// `base` joined with `relative`, when `relative` passes the check above (so
// the join stays inside `base`).
Result<std::filesystem::path> SafeJoin(const std::filesystem::path& base,
                                       std::string_view relative);

}  // namespace orvane::platform
