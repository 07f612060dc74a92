// Path helpers of the game folders: joins that use the platform's separator
// and clean the result. Names from the metadata are checked with
// platform/file_system before they are joined.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane::meta {

// Joins the non-empty parts with the platform's separator and cleans the
// result ("a/./b/../c" becomes "a/c"); "/"-separated parts are converted.
std::string JoinPath(std::initializer_list<std::string_view> parts);

}  // namespace orvane::meta
