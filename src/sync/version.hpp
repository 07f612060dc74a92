// The sync protocol's three-number version: parsing, ordering and display.
#pragma once

#include <string>
#include <string_view>

#include "sync/tsync_pb.hpp"
#include "util/error.hpp"

namespace orvane::sync {

// Reads "major.minor.patch" the way a "%d.%d.%d" scanner does: each number may
// carry a sign and leading spaces, text after the third number is ignored, and
// each must fit in 32 bits. Errors carry the scanner's message.
Result<pb::Version> ParseVersion(std::string_view text);

// Whether `a` is strictly lower than `b`, comparing major, minor, patch.
bool Less(const pb::Version& a, const pb::Version& b);

// "major.minor.patch"; "N/A" for an absent version (nullptr).
std::string VerString(const pb::Version* version);
std::string VerString(const pb::Version& version);

}  // namespace orvane::sync
