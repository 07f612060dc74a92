// Path helpers of the game folders: joins that use the platform's separator
// and clean the result, and the test that keeps names from the metadata
// inside the folder they are joined to.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::meta {

// Joins the non-empty parts with the platform's separator and cleans the
// result ("a/./b/../c" becomes "a/c"); "/"-separated parts are converted.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// Whether `rel` ("/"-separated) names something inside the folder it is
// joined to: not empty, not absolute, no drive or volume prefix, no
// backslash and no "." or ".." element.
bool IsContainedRelativePath(std::string_view rel);

// Creates `path` and its missing ancestors with `mode`, like `mkdir -p`.
Result<> MkdirAll(const std::string& path, mode_t mode);

}  // namespace orvane::meta
