// The closed set of signals that drive the flow engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "auth/sign_in_outcome.hpp"
#include "flow/player_error.hpp"
#include "game/run.hpp"
#include "game/server.hpp"
#include "net/download_info.hpp"
#include "platform/environment_info.hpp"
#include "util/channel.hpp"
#include "util/error.hpp"

namespace orvane::auth {
class Session;
}

namespace orvane::flow {

struct Ready {
  platform::EnvironmentInfo Env;
  std::shared_ptr<auth::Session> Session;
  bool Continue = false;
};
struct Login {};
// The player gave up the sign-in in progress.
struct CancelLogin {};
// The sign-in in progress, its page opened in the browser again.
struct OpenLoginPage {};
// A sign-in attempt ended by itself.
struct LoginEnded {
  auth::SignInOutcome Outcome;
};
struct SignOut {};
// The stored sign-in was refused at its renewal: only a new sign-in helps.
struct SignInExpired {};
// A sign-in used offline was renewed: the identity services answer again.
struct SignInRenewed {};
struct RunGame {};
struct StopGame {};
struct SuccessfullyUpdated {};
struct ServerStatus {
  bool Online = false;
  std::optional<std::vector<std::string>> Players;

  bool operator==(const ServerStatus&) const = default;
};
struct OpenServerSelector {};
struct CloseServerSelector {};
struct SelectServer {
  std::string Id;
};
// Prepares the selected modpack again, hashing every file.
struct VerifyAllFiles {};
struct OpenServerSelectorReady {
  std::vector<game::ModpackInfo> ModPackList;
  // Set when the list is the kept one: when it was fetched.
  std::optional<std::int64_t> OfflineFetchedAt;
};
// The modpack list could not be fetched, even after the retries.
struct ModpackListFailed {
  PlayerError Problem;
};
// A start that ended before the game ran, and why.
struct GameNotStarted {
  PlayerError Problem;
};
// Plays the selection with the files installed by its last complete
// preparation, offered when a host failed the current one.
struct PlayInstalled {};
struct ValidatingModpack {};
struct DownloadingComplete {};
using Progress = net::Progress;

// A preparation that could not build a launcher posts its error; a game that
// ended with a non-zero status posts its GameExit before StopGame, a start
// that never ran the game its GameNotStarted.
using Signal =
    std::variant<Ready, Login, CancelLogin, OpenLoginPage, LoginEnded, SignOut, SignInExpired,
                 SignInRenewed, RunGame, StopGame, SuccessfullyUpdated, ServerStatus,
                 OpenServerSelector, CloseServerSelector, SelectServer, VerifyAllFiles,
                 OpenServerSelectorReady, ValidatingModpack, DownloadingComplete, Progress, Error,
                 ModpackListFailed, game::GameExit, GameNotStarted, PlayInstalled>;

using SignalChannel = Channel<Signal>;

// "Ready", "Login", ... ("error" for the error value), by the index in Signal.
std::string SignalName(std::size_t index);
std::string SignalName(const Signal& signal);
// The record with its field names; referenced records print as an address.
std::string DescribeSignal(const Signal& signal);

}  // namespace orvane::flow
