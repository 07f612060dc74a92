// Errors as the page shows them: a code that the page turns into a message
// with a next step, and the technical chain behind "Details". The codes are
// chosen here only, from the errors' payloads; the page holds their texts and
// lists every code it knows in web/src/lib/codes.json.
#pragma once

#include <array>
#include <cstddef>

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
// The sync service answered but did not deliver a modpack file.
inline constexpr const char* ModDownloadFailed = "mod_download_failed";
// Offline: no kept preparation of the modpack to check its files against.
inline constexpr const char* NeedsNetwork = "needs_network";
// Offline: files of the kept preparation are missing or changed.
inline constexpr const char* FilesNeedNetwork = "files_need_network";
// Offline: the game token has run out and cannot be renewed.
inline constexpr const char* SignInOffline = "sign_in_offline";
// A stored sign-in the identity services could not renew, its game token run out too.
inline constexpr const char* SignInUnreachable = "sign_in_unreachable";
// The community's news page could not be fetched or read.
inline constexpr const char* NewsUnavailable = "news_unavailable";
// A start refused: the Java runtime is missing or damaged and was not repaired.
inline constexpr const char* RuntimeUnusable = "runtime_unusable";
// A start refused: game files are missing or damaged.
inline constexpr const char* FilesMissing = "files_missing";
// A start stopped while the mod loader was set up: its installer failed.
inline constexpr const char* LoaderSetupFailed = "loader_setup_failed";
// The game's program could not be started at all.
inline constexpr const char* GameNotStarted = "game_not_started";
inline constexpr const char* Unknown = "unknown";

// Every code the native side sends.
inline constexpr std::array All = {
    ServiceUnreachable, Network,           ServerError,     DiskFull,
    FileCheckFailed,    ModDownloadFailed, NeedsNetwork,    FilesNeedNetwork,
    SignInOffline,      SignInUnreachable, NewsUnavailable, RuntimeUnusable,
    FilesMissing,       LoaderSetupFailed, GameNotStarted,  Unknown};
}  // namespace ErrorCode

// Payloads of the reasons a modpack cannot be prepared or played while the
// services cannot be reached.
struct NoKeptPreparation {};
struct KeptFilesChanged {
  std::size_t Count = 0;
};
struct GameTokenRanOutOffline {};

// "this modpack needs the network": nothing kept to check the files against.
Error NeedsNetworkError();
// "Files that need the network: N": `count` files differ from the kept preparation.
Error FilesNeedNetworkError(std::size_t count);
// Play refused offline: the game token has run out and `cause` says why it
// could not be renewed.
Error SignInOfflineError(const Error& cause);

// The code of the first next step that fits: a reason given offline first,
// then a full disk (nothing else helps until there is room), then what
// stopped a start, then a damaged file, then reachability. A download run's
// error is judged by its failed files too.
PlayerError ForPlayer(const Error& error);
// `error` shown with `code` whatever caused it.
PlayerError ForPlayer(const char* code, const Error& error);

}  // namespace orvane::flow
