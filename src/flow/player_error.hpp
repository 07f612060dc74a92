// Errors as the page shows them: a code that the page turns into a message
// with a next step, and the technical chain behind "Details". The codes are
// chosen here only; the page holds their texts.
#pragma once

#include "util/error.hpp"
#include "util/player_error.hpp"

namespace orvane::flow {

namespace ErrorCode {
// The sync service did not answer: it may be down or restarting.
inline constexpr const char* ServiceUnreachable = "service_unreachable";
// A download could not connect or broke off.
inline constexpr const char* Network = "network";
// A download host answered with an error status.
inline constexpr const char* ServerError = "server_error";
// A file could not be written: the disk (or the player's quota) is full.
inline constexpr const char* DiskFull = "disk_full";
// A file arrived but failed its SHA-1 check on every try.
inline constexpr const char* FileCheckFailed = "file_check_failed";
inline constexpr const char* Unknown = "unknown";
}  // namespace ErrorCode

// The code of the first next step that fits: a full disk first (nothing else
// helps until there is room), then a damaged file, then reachability. A
// download run's error is judged by its failed files too.
PlayerError ForPlayer(const Error& error);

}  // namespace orvane::flow
