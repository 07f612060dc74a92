#include "auth/oauth_client.hpp"
#include "auth/session_renewal.hpp"
#include "flow/state.hpp"
#include "game/game_folder.hpp"
#include "game/prepare.hpp"
#include "util/log.hpp"

namespace orvane::flow {

namespace {
// Current records are replaced, never changed, so running tasks keep theirs.
game::ServerInfo freshCurrent(const game::ServerInfo& current, std::string text) {
  return game::ServerInfo{current.Modpack, std::move(text), {}, {}};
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
  auto failed = freshCurrent(current, game::ServerState::Failed);
  const Error why = NeedsNetworkError();
  failed.Error = why.Message();
  failed.Problem = ForPlayer(why);
  return failed;
}

// Prepares the selection of `server`; from the kept list its files are only
// checked against its kept preparation, or it is marked as needing the
// network when nothing can check them.
void startPreparation(Services& services, const Context& ctx, SignalChannel& signals,
                      game::Server& server, std::filesystem::path gameDir, bool verifyEveryFile) {
  if (server.OfflineListFetchedAt) {
    if (!services.keptCheck) {
      server.Current = needsNetwork(*server.Current);
      return;
    }
    services.tasks.Spawn([&services, ctx, &signals, server, dir = std::move(gameDir)] {
      services.keptCheck(ctx, signals, server, dir);
    });
    return;
  }
  if (!services.fullPrepare) return;
  services.tasks.Spawn(
      [&services, ctx, &signals, server, dir = std::move(gameDir), verifyEveryFile] {
        services.fullPrepare(ctx, signals, server, dir, verifyEveryFile);
      });
}

void fetchModpackList(Services& services, const Context& ctx, SignalChannel& signals) {
  if (services.modpackListTask)
    services.tasks.Spawn([&services, ctx, &signals] { services.modpackListTask(ctx, signals); });
}

// Makes `modpack` the selection and prepares it.
void selectModpack(StateLoggedIn& state, const game::ModpackInfo& modpack, const Context& ctx,
                   SignalChannel& signals, Services& services) {
  auto& server = state.Server;
  auto gameDir = game::GameFolder(services.cacheDir, modpack.Id);
  if (!gameDir) {
    log::Warning("{}", gameDir.error());
    return;
  }
  server.Current = game::ServerInfo{modpack, game::ServerState::Selected, {}, {}};
  state.GameEnded.reset();
  state.StartFailed.reset();
  server.ShowServersSelector = false;
  startPreparation(services, ctx, signals, server, std::move(*gameDir), false);
}

// Selects modpack `id` of the fetched list; a modpack not in the list is
// logged and changes nothing.
void chooseModpack(StateLoggedIn& state, const std::string& id, const Context& ctx,
                   SignalChannel& signals, Services& services) {
  const auto& list = state.Server.List;
  if (list) {
    for (const auto& entry : *list) {
      if (entry.Id == id) return selectModpack(state, entry, ctx, signals, services);
    }
  }
  log::Warning("server not found: {}", id);
}

// Selects the current modpack again from the list, which prepares it.
void prepareAgain(StateLoggedIn& state, const Context& ctx, SignalChannel& signals,
                  Services& services) {
  const auto& current = state.Server.Current;
  if (!current || !state.Server.List) return;
  for (const auto& entry : *state.Server.List) {
    if (entry.Id == current->Modpack.Id) return selectModpack(state, entry, ctx, signals, services);
  }
}

// Starts the game task for the selection and marks it running; one kept from
// the installed files stays so.
void startGame(StateLoggedIn& state, const Context& ctx, SignalChannel& signals,
               Services& services) {
  auto& current = state.Server.Current;
  if (services.gameTask) {
    services.tasks.Spawn([&services, ctx, &signals, server = state.Server,
                          session = state.Base.Session, signInOffline = state.SignInOffline] {
      if (!renewBeforePlay(ctx, signals, services, session, signInOffline)) return;
      services.gameTask(ctx, signals, server, session);
    });
  }
  const bool installed = current->PlayInstalled;
  current = freshCurrent(*current, game::ServerState::Running);
  current->PlayInstalled = installed;
  state.GameEnded.reset();
  state.StartFailed.reset();
}

// Whether a preparation or the game is under way for the selection.
bool busy(const game::ServerInfo& current) {
  return current.State == game::ServerState::Validating ||
         current.State == game::ServerState::Downloading ||
         current.State == game::ServerState::Running;
}
}  // namespace

std::optional<State> ApplyLoggedIn(const StateLoggedIn& state, const Context& ctx,
                                   const Signal& signal, SignalChannel& signals,
                                   Services& services) {
  StateLoggedIn copy = state;
  auto& server = copy.Server;
  auto& current = server.Current;

  if (std::holds_alternative<OpenServerSelector>(signal)) {
    server.ShowServersSelector = true;
    server.IsLoading = true;
    copy.ListError.reset();
    fetchModpackList(services, ctx, signals);
  } else if (const auto* ready = std::get_if<OpenServerSelectorReady>(&signal)) {
    const bool backOnline = server.OfflineListFetchedAt && !ready->OfflineFetchedAt;
    server.List = ready->ModPackList;
    server.IsLoading = false;
    server.OfflineListFetchedAt = ready->OfflineFetchedAt;
    if (!copy.PendingSelection.empty() && !current) {
      chooseModpack(copy, copy.PendingSelection, ctx, signals, services);
      copy.PendingSelection.clear();
    } else if (backOnline && current) {
      // A selection made offline is prepared normally once the network is
      // back, or once its check or game is over.
      if (busy(*current)) {
        copy.PrepareWhenIdle = true;
      } else {
        prepareAgain(copy, ctx, signals, services);
      }
    }
    copy.ListError.reset();
  } else if (const auto* failed = std::get_if<ModpackListFailed>(&signal)) {
    // Opening the selector again is the retry.
    server.IsLoading = false;
    copy.ListError = failed->Problem;
  } else if (std::holds_alternative<CloseServerSelector>(signal)) {
    server.ShowServersSelector = false;
  } else if (const auto* select = std::get_if<SelectServer>(&signal)) {
    if (!server.List && !current) {
      // Chosen before any list was fetched: fetch it and choose then.
      copy.PendingSelection = select->Id;
      fetchModpackList(services, ctx, signals);
      return copy;
    }
    chooseModpack(copy, select->Id, ctx, signals, services);
  } else if (std::holds_alternative<VerifyAllFiles>(signal)) {
    if (!current) return std::nullopt;
    if (busy(*current)) {
      log::Warning("not verifying {}: it is {}", current->Modpack.Id, current->State);
      return copy;
    }
    auto gameDir = game::GameFolder(services.cacheDir, current->Modpack.Id);
    if (!gameDir) {
      log::Warning("{}", gameDir.error());
      return copy;
    }
    current = freshCurrent(*current, game::ServerState::Selected);
    copy.GameEnded.reset();
    copy.StartFailed.reset();
    startPreparation(services, ctx, signals, server, std::move(*gameDir), true);
  } else if (std::holds_alternative<ValidatingModpack>(signal)) {
    if (current) current = freshCurrent(*current, game::ServerState::Validating);
  } else if (const auto* progress = std::get_if<Progress>(&signal)) {
    if (current) {
      std::string text = current->State;
      if (text == game::ServerState::Validating) text = game::ServerState::Downloading;
      current = game::ServerInfo{current->Modpack, text, *progress, {}};
    }
  } else if (std::holds_alternative<DownloadingComplete>(signal) ||
             std::holds_alternative<StopGame>(signal)) {
    if (current) {
      // A game played from the installed files leaves them the way to play.
      const bool installed = current->PlayInstalled && std::holds_alternative<StopGame>(signal);
      current = freshCurrent(*current, game::ServerState::Ready);
      current->PlayInstalled = installed;
    }
    if (copy.PrepareWhenIdle && current && !server.OfflineListFetchedAt) {
      copy.PrepareWhenIdle = false;
      const auto ended = copy.GameEnded;  // the notice outlives the new preparation
      prepareAgain(copy, ctx, signals, services);
      copy.GameEnded = ended;
    }
  } else if (std::holds_alternative<RunGame>(signal)) {
    if (!current) return std::nullopt;
    startGame(copy, ctx, signals, services);
  } else if (std::holds_alternative<PlayInstalled>(signal)) {
    // Only where it was offered: a preparation that failed while the
    // installed files checked out.
    if (!current || !current->PlayInstalled || current->State != game::ServerState::Failed)
      return std::nullopt;
    log::Info("playing {} with the installed files", current->Modpack.Id);
    startGame(copy, ctx, signals, services);
  } else if (const auto* ended = std::get_if<game::GameExit>(&signal)) {
    copy.GameEnded = *ended;
  } else if (const auto* notStarted = std::get_if<GameNotStarted>(&signal)) {
    copy.StartFailed = notStarted->Problem;
  } else if (const auto* status = std::get_if<ServerStatus>(&signal)) {
    copy.Status = *status;
  } else if (std::holds_alternative<SuccessfullyUpdated>(signal)) {
    copy.Popup = "updated";
  } else if (std::holds_alternative<SignOut>(signal)) {
    if (const auto& session = copy.Base.Session) {
      if (auto out = session->SignOut(); !out) log::Error("{}", out.error());
    }
    log::Info("signed out");
    return SignInAgain(std::move(copy.Base), std::nullopt);
  } else if (std::holds_alternative<SignInRenewed>(signal)) {
    copy.SignInOffline = false;
  } else if (std::holds_alternative<SignInExpired>(signal)) {
    return SignInAgain(std::move(copy.Base), kPopupSignInExpired);
  } else if (const auto* failure = std::get_if<Error>(&signal)) {
    // A preparation that could not build a launcher: show it as failed so the
    // player can pick the modpack again instead of waiting for ever.
    if (current) {
      current = freshCurrent(*current, game::ServerState::Failed);
      current->Error = failure->Message();
      current->Problem = ForPlayer(*failure);
      current->PlayInstalled = failure->Is<game::InstalledFilesCheckOut>();
    }
    log::Error("modpack preparation failed: {}", *failure);
  }
  return copy;
}

}  // namespace orvane::flow
