// Preparing the selected modpack: assembling its launcher and bringing every
// file up to date, reported step by step to whoever started it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

#include "game/launcher.hpp"
#include "game/server.hpp"
#include "game/settings.hpp"
#include "net/download_info.hpp"
#include "sync/client.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::game {

// What a preparation reports, in this order: Validating, any number of
// Progress records, then either Completed (every file in place) or an Error.
struct Validating {};
struct Completed {};
using PrepareReport = std::variant<Validating, net::Progress, Completed, Error>;
// Delivers one report; false when nobody takes it any more.
using PrepareSink = std::function<bool(PrepareReport)>;

// Payload of a preparation's error when only hosts failed it and the files
// its last complete preparation installed check out without the network:
// the game can be played with those.
struct InstalledFilesCheckOut {};

// Download workers of one preparation.
inline constexpr int kPrepareWorkers = 20;
// Room between the scheduler and the task that forwards its progress.
inline constexpr std::size_t kProgressQueue = 256;

// Assembles a launcher for the selected modpack of `server`. Modpacks of a
// loader fetch their manifest and files through `client`.
Result<std::unique_ptr<Launcher>> GetLauncher(const Server& server, const Context& ctx,
                                              const std::shared_ptr<sync::TSyncClient>& client,
                                              const std::filesystem::path& gameDir,
                                              const GameSettings& settings);

// Prepares the selected modpack of `server` in `gameDir`, reporting into
// `sink`. Returns when the preparation is over. A failure that only hosts
// caused carries InstalledFilesCheckOut when the kept preparation checks out.
void FullPrepare(const Server& server, const Context& ctx,
                 const std::shared_ptr<sync::TSyncClient>& client, const PrepareSink& sink,
                 const std::filesystem::path& gameDir, const GameSettings& settings);

// Whether `error` comes only from hosts that could not be reached or failed:
// network errors, time-outs, 5xx answers, a sync service unavailable. A
// download run's error counts when every file's does; a file that failed its
// digest never counts.
bool OnlyHostsFailed(const Error& error);

// A short text for the player naming what could not be fetched or unpacked.
std::string DescribeFailure(const Error& error, const std::string& gameRoot,
                            const std::string& gameDir);

}  // namespace orvane::game
