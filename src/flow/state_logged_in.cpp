#include "auth/oauth_client.hpp"
#include "auth/session_renewal.hpp"
#include "flow/handlers.hpp"
#include "game/game_folder.hpp"
#include "game/prepare.hpp"
#include "util/log.hpp"

namespace orvane::flow {

namespace {
using game::ServerState;

// Current records are replaced, never changed, so running tasks keep theirs.
game::ServerInfo freshCurrent(const game::ServerInfo& current, ServerState state) {
  return game::ServerInfo{current.Modpack, state, {}, {}};
}

// The game gets a token that lasts: one about to end is renewed first. A
// refused renewal leads to the sign-in options. When the identity services
// cannot renew it, a game token still valid is used as it is (offline play)
// and one that has run out is reported as needing the network.
bool renewBeforePlay(const Context& ctx, SignalChannel& signals, Services& services,
                     const std::shared_ptr<auth::Session>& session, bool signInOffline) {
  if (!services.renewSession || !session) return true;
  auto renewed = services.renewSession(ctx, *session);
  if (renewed) {
    if (signInOffline) signals.Send(SignInRenewed{}, ctx.StopToken());
    return true;
  }
  if (renewed.error().Is<auth::GrantRefused>()) {
    log::Warning("sign-in refused before play: {}", renewed.error());
    signals.Send(SignInExpired{}, ctx.StopToken());
    return false;
  }
  if (auth::GameTokenValid(session->Snapshot().Profile)) {
    log::Warning("playing with the saved sign-in, not renewed: {}", renewed.error());
    return true;
  }
  log::Warning("no play: the game token has run out and cannot be renewed: {}", renewed.error());
  signals.Send(SignInOfflineError(renewed.error()), ctx.StopToken());
  return false;
}

game::ServerInfo needsNetwork(const game::ServerInfo& current) {
  log::Warning("modpack {} not prepared: the sync service cannot be reached", current.Modpack.Id);
  auto failed = freshCurrent(current, ServerState::Failed);
  const Error why = NeedsNetworkError();
  failed.Error = why.Message();
  failed.Problem = ForPlayer(why);
  return failed;
}

// Prepares the selection of `server`; from the kept list its files are only
// checked against its kept preparation, or it is marked as needing the
// network when nothing can check them.
void startPreparation(Step& step, game::Server& server, std::filesystem::path gameDir,
                      bool verifyEveryFile) {
  auto& services = step.services;
  if (server.OfflineListFetchedAt) {
    if (!services.keptCheck) {
      server.Current = needsNetwork(*server.Current);
      return;
    }
    services.tasks.Spawn(
        [&services, ctx = step.ctx, &signals = step.signals, server, dir = std::move(gameDir)] {
          services.keptCheck(ctx, signals, server, dir);
        });
    return;
  }
  if (!services.fullPrepare) return;
  services.tasks.Spawn(
      [&services, ctx = step.ctx, &signals = step.signals, server, dir = std::move(gameDir),
       verifyEveryFile] { services.fullPrepare(ctx, signals, server, dir, verifyEveryFile); });
}

void fetchModpackList(Step& step) {
  auto& services = step.services;
  if (services.modpackListTask) {
    services.tasks.Spawn([&services, ctx = step.ctx, &signals = step.signals] {
      services.modpackListTask(ctx, signals);
    });
  }
}

// Makes `modpack` the selection and prepares it.
void selectModpack(StateLoggedIn& state, const game::ModpackInfo& modpack, Step& step) {
  auto& server = state.Server;
  auto gameDir = game::GameFolder(step.services.cacheDir, modpack.Id);
  if (!gameDir) {
    log::Warning("{}", gameDir.error());
    return;
  }
  server.Current = game::ServerInfo{modpack, ServerState::Selected, {}, {}};
  state.GameEnded.reset();
  state.StartFailed.reset();
  server.ShowServersSelector = false;
  startPreparation(step, server, std::move(*gameDir), false);
}

// Selects modpack `id` of the fetched list; a modpack not in the list is
// logged and changes nothing.
void chooseModpack(StateLoggedIn& state, const std::string& id, Step& step) {
  const auto& list = state.Server.List;
  if (list) {
    for (const auto& entry : *list) {
      if (entry.Id == id) return selectModpack(state, entry, step);
    }
  }
  log::Warning("server not found: {}", id);
}

// Selects the current modpack again from the list, which prepares it.
void prepareAgain(StateLoggedIn& state, Step& step) {
  const auto& current = state.Server.Current;
  if (!current || !state.Server.List) return;
  for (const auto& entry : *state.Server.List) {
    if (entry.Id == current->Modpack.Id) return selectModpack(state, entry, step);
  }
}

// Starts the game task for the selection and marks it running; one kept from
// the installed files stays so.
StateLoggedIn startGame(const StateLoggedIn& state, Step& step) {
  StateLoggedIn copy = state;
  auto& services = step.services;
  if (services.gameTask) {
    services.tasks.Spawn([&services, ctx = step.ctx, &signals = step.signals, server = copy.Server,
                          session = copy.Base.Session, signInOffline = copy.SignInOffline] {
      if (!renewBeforePlay(ctx, signals, services, session, signInOffline)) return;
      services.gameTask(ctx, signals, server, session);
    });
  }
  auto& current = copy.Server.Current;
  const bool installed = current->PlayInstalled;
  current = freshCurrent(*current, ServerState::Running);
  current->PlayInstalled = installed;
  copy.GameEnded.reset();
  copy.StartFailed.reset();
  return copy;
}

// Whether a preparation or the game is under way for the selection.
bool busy(const game::ServerInfo& current) {
  return current.State == ServerState::Validating || current.State == ServerState::Downloading ||
         current.State == ServerState::Running;
}

// The selection is ready to play; a game played from the installed files
// leaves them the way to play. A selection made offline is prepared the
// normal way now if the network came back meanwhile.
StateLoggedIn markReady(const StateLoggedIn& state, bool keepInstalled, Step& step) {
  StateLoggedIn copy = state;
  auto& current = copy.Server.Current;
  if (current) {
    const bool installed = current->PlayInstalled && keepInstalled;
    current = freshCurrent(*current, ServerState::Ready);
    current->PlayInstalled = installed;
  }
  if (copy.PrepareWhenIdle && current && !copy.Server.OfflineListFetchedAt) {
    copy.PrepareWhenIdle = false;
    const auto ended = copy.GameEnded;  // the notice outlives the new preparation
    prepareAgain(copy, step);
    copy.GameEnded = ended;
  }
  return copy;
}
}  // namespace

std::optional<State> OpenSelector(const StateLoggedIn& state, const OpenServerSelector&,
                                  Step& step) {
  StateLoggedIn copy = state;
  copy.Server.ShowServersSelector = true;
  copy.Server.IsLoading = true;
  copy.ListError.reset();
  fetchModpackList(step);
  return copy;
}

std::optional<State> TakeList(const StateLoggedIn& state, const OpenServerSelectorReady& ready,
                              Step& step) {
  StateLoggedIn copy = state;
  auto& server = copy.Server;
  const bool backOnline = server.OfflineListFetchedAt && !ready.OfflineFetchedAt;
  server.List = ready.ModPackList;
  server.IsLoading = false;
  server.OfflineListFetchedAt = ready.OfflineFetchedAt;
  if (!copy.PendingSelection.empty() && !server.Current) {
    chooseModpack(copy, copy.PendingSelection, step);
    copy.PendingSelection.clear();
  } else if (backOnline && server.Current) {
    // A selection made offline is prepared normally once the network is
    // back, or once its check or game is over.
    if (busy(*server.Current)) {
      copy.PrepareWhenIdle = true;
    } else {
      prepareAgain(copy, step);
    }
  }
  copy.ListError.reset();
  return copy;
}

// Opening the selector again is the retry.
std::optional<State> ShowListError(const StateLoggedIn& state, const ModpackListFailed& failed,
                                   Step&) {
  StateLoggedIn copy = state;
  copy.Server.IsLoading = false;
  copy.ListError = failed.Problem;
  return copy;
}

std::optional<State> CloseSelector(const StateLoggedIn& state, const CloseServerSelector&, Step&) {
  StateLoggedIn copy = state;
  copy.Server.ShowServersSelector = false;
  return copy;
}

std::optional<State> Select(const StateLoggedIn& state, const SelectServer& select, Step& step) {
  StateLoggedIn copy = state;
  if (!copy.Server.List && !copy.Server.Current) {
    // Chosen before any list was fetched: fetch it and choose then.
    copy.PendingSelection = select.Id;
    fetchModpackList(step);
    return copy;
  }
  chooseModpack(copy, select.Id, step);
  return copy;
}

std::optional<State> VerifyEveryFile(const StateLoggedIn& state, const VerifyAllFiles&,
                                     Step& step) {
  const auto& selected = state.Server.Current;
  if (!selected) return std::nullopt;
  if (busy(*selected)) {
    log::Warning("not verifying {}: it is {}", selected->Modpack.Id,
                 game::ServerStateName(selected->State));
    return state;
  }
  auto gameDir = game::GameFolder(step.services.cacheDir, selected->Modpack.Id);
  if (!gameDir) {
    log::Warning("{}", gameDir.error());
    return state;
  }
  StateLoggedIn copy = state;
  copy.Server.Current = freshCurrent(*selected, ServerState::Selected);
  copy.GameEnded.reset();
  copy.StartFailed.reset();
  startPreparation(step, copy.Server, std::move(*gameDir), true);
  return copy;
}

std::optional<State> MarkValidating(const StateLoggedIn& state, const ValidatingModpack&, Step&) {
  StateLoggedIn copy = state;
  auto& current = copy.Server.Current;
  if (current) current = freshCurrent(*current, ServerState::Validating);
  return copy;
}

std::optional<State> MarkProgress(const StateLoggedIn& state, const Progress& progress, Step&) {
  StateLoggedIn copy = state;
  auto& current = copy.Server.Current;
  if (current) {
    auto next = current->State;
    if (next == ServerState::Validating) next = ServerState::Downloading;
    current = game::ServerInfo{current->Modpack, next, progress, {}};
  }
  return copy;
}

std::optional<State> MarkReady(const StateLoggedIn& state, const DownloadingComplete&, Step& step) {
  return markReady(state, false, step);
}

// A preparation that could not build a launcher: shown as failed so the
// player can pick the modpack again instead of waiting for ever.
std::optional<State> MarkFailed(const StateLoggedIn& state, const Error& failure, Step&) {
  StateLoggedIn copy = state;
  auto& current = copy.Server.Current;
  if (current) {
    current = freshCurrent(*current, ServerState::Failed);
    current->Error = failure.Message();
    current->Problem = ForPlayer(failure);
    current->PlayInstalled = failure.Is<game::InstalledFilesCheckOut>();
  }
  log::Error("modpack preparation failed: {}", failure);
  return copy;
}

std::optional<State> Play(const StateLoggedIn& state, const RunGame&, Step& step) {
  if (!state.Server.Current) return std::nullopt;
  return startGame(state, step);
}

// Only where it was offered: a preparation that failed while the installed
// files checked out.
std::optional<State> PlayInstalledFiles(const StateLoggedIn& state, const PlayInstalled&,
                                        Step& step) {
  const auto& current = state.Server.Current;
  if (!current || !current->PlayInstalled || current->State != ServerState::Failed)
    return std::nullopt;
  log::Info("playing {} with the installed files", current->Modpack.Id);
  return startGame(state, step);
}

std::optional<State> EndGame(const StateLoggedIn& state, const StopGame&, Step& step) {
  return markReady(state, true, step);
}

std::optional<State> ShowGameExit(const StateLoggedIn& state, const game::GameExit& exit, Step&) {
  StateLoggedIn copy = state;
  copy.GameEnded = exit;
  return copy;
}

std::optional<State> ShowStartFailed(const StateLoggedIn& state, const GameNotStarted& notStarted,
                                     Step&) {
  StateLoggedIn copy = state;
  copy.StartFailed = notStarted.Problem;
  return copy;
}

std::optional<State> TakeServerStatus(const StateLoggedIn& state, const ServerStatus& status,
                                      Step&) {
  StateLoggedIn copy = state;
  copy.Status = status;
  return copy;
}

std::optional<State> ShowUpdated(const StateLoggedIn& state, const SuccessfullyUpdated&, Step&) {
  StateLoggedIn copy = state;
  copy.Popup = Popup::Updated;
  return copy;
}

std::optional<State> EndSession(const StateLoggedIn& state, const SignOut&, Step&) {
  if (const auto& session = state.Base.Session) {
    if (auto out = session->SignOut(); !out) log::Error("{}", out.error());
  }
  log::Info("signed out");
  return SignInAgain(state.Base, std::nullopt);
}

std::optional<State> EndSignInOffline(const StateLoggedIn& state, const SignInRenewed&, Step&) {
  StateLoggedIn copy = state;
  copy.SignInOffline = false;
  return copy;
}

std::optional<State> AskToSignInAgain(const StateLoggedIn& state, const SignInExpired&, Step&) {
  return SignInAgain(state.Base, Popup::SignInExpired);
}

}  // namespace orvane::flow
