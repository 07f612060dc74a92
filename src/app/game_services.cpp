/*
 * Installs background tasks in Services that report through signals instead of return values. The
 * list task posts the modpacks, live or kept; fullPrepare or keptCheck readies the selected one,
 * and gameTask launches it and ends with StopGame. fullPrepare also starts the status poller,
 * which runs beside the other tasks. Preparation, check and launch take fresh settings from one
 * helper. fullPrepare and gameTask hold a reference to services, so it must outlive them.
 */
#include "app/game_services.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "flow/state.hpp"
#include "game/game_folder.hpp"
#include "game/kept_modpack_list.hpp"
#include "game/kept_preparation.hpp"
#include "game/launcher.hpp"
#include "game/modpack_list.hpp"
#include "game/prepare.hpp"
#include "game/run.hpp"
#include "game/server_status.hpp"
#include "net/retry.hpp"
#include "util/log.hpp"

namespace orvane::app {

namespace {

bool post(flow::SignalChannel& signals, const Context& ctx, flow::Signal signal) {
  return signals.Send(std::move(signal), ctx.StopToken());
}

// The session as the game launch reads it.
class SessionCredential final : public game::PlayerCredential {
 public:
  explicit SessionCredential(std::shared_ptr<auth::Session> session)
      : session_(std::move(session)) {}
  // Asked of the session at each call, not copied beforehand; without a session all three methods
  // give empty strings.
  std::string AccessToken() const override { return session_ ? session_->AccessToken() : ""; }
  std::string ID() const override { return session_ ? session_->ID() : ""; }
  std::string Name() const override { return session_ ? session_->Name() : ""; }

 private:
  std::shared_ptr<auth::Session> session_;
};

// Fetches the selected modpack's status when it is selected and then at every
// interval (30 seconds), until the context ends. Started with the first selection.
class StatusPoller {
 public:
  // CheckServerStatus for a newly selected modpack: fetched at once.
  StatusPoller(std::chrono::milliseconds interval, std::shared_ptr<sync::TSyncClient> client)
      : interval_(interval), client_(std::move(client)) {}

  // Hands the id to the polling task and wakes it, spawning that task on the first call only. The
  // task keeps the context and signals of that first call. It uses this object and signals by
  // reference, so both must outlive it.
  void Select(const std::string& id, flow::Services& services, const Context& ctx,
              flow::SignalChannel& signals) {
    bool start = false;
    {
      std::lock_guard lock(mu_);
      selected_ = id;
      changed_ = true;
      start = !started_;
      started_ = true;
    }
    cv_.notify_all();
    if (start) services.tasks.Spawn([this, ctx, &signals] { updateServerStatus(ctx, signals); });
  }

 private:
  void updateServerStatus(const Context& ctx, flow::SignalChannel& signals) {
    const auto stop = ctx.StopToken();
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      std::string id;
      {
        std::unique_lock lock(mu_);
        // Wakes for a new selection, a stop request or the deadline. The first selection has
        // already set changed_, so the first pass does not wait. A selection made during a fetch
        // leaves changed_ true, and the next pass starts at once with the new id.
        cv_.wait_until(lock, stop, next, [&] { return changed_; });
        if (stop.stop_requested()) return;
        changed_ = false;
        id = selected_;
      }
      // Runs with the lock released, so Select does not wait for the network.
      const auto status = game::CheckServerStatus(ctx, client_, id);
      if (!post(signals, ctx, flow::ServerStatus{status.Online, status.Players})) return;
      // Counted from the end of the fetch: with an interval of 30 seconds and a fetch that takes
      // 4, fetches start 34 seconds apart.
      next = std::chrono::steady_clock::now() + interval_;
    }
  }

  const std::chrono::milliseconds interval_;
  const std::shared_ptr<sync::TSyncClient> client_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::string selected_;
  bool changed_ = false;
  bool started_ = false;
};

// Wall-clock time, because the value is stored with the kept list and read in later runs, where a
// steady clock's count would mean nothing.
std::int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The modpack list, fetched live and kept; while the sync service cannot be
// reached the kept list stands in, and the fetch is tried again every
// interval until a live list replaces it.
class ModpackListSource {
 public:
  ModpackListSource(std::chrono::milliseconds interval,
                    std::vector<std::chrono::milliseconds> retryPauses,
                    std::shared_ptr<sync::TSyncClient> client, std::filesystem::path cacheDir)
      : interval_(interval),
        retryPauses_(std::move(retryPauses)),
        client_(std::move(client)),
        cacheDir_(std::move(cacheDir)) {}

  // Posts one list or failure, then, if the list was a kept one, stays on as the retry loop. A
  // second call during that loop still makes its own fetch and posts its own result, but does not
  // start another loop.
  void Run(const Context& ctx, flow::SignalChannel& signals) {
    // With a kept list to stand in there is no reason to keep the player
    // waiting; without one, a failure that may pass is tried again before the
    // selector shows it with a way to retry.
    auto kept = game::ReadKeptModpackList(cacheDir_);
    const std::span<const std::chrono::milliseconds> pauses =
        kept ? std::span<const std::chrono::milliseconds>{} : retryPauses_;
    if (auto list = game::FetchModpacksWithRetry(ctx, client_, pauses)) {
      postList(ctx, signals, std::move(*list));
      return;
    } else if (!kept) {
      post(signals, ctx, flow::ModpackListFailed{flow::ForPlayer(list.error())});
      return;
    }
    log::Info("showing the modpack list kept from {}", kept->FetchedAt);
    if (!post(signals, ctx, flow::OpenServerSelectorReady{kept->Modpacks, kept->FetchedAt})) return;
    // One retry loop is enough however often the selector opens.
    if (retrying_.exchange(true)) return;
    // Pauses before each try, since a fetch has just failed. The loop ends when the context does
    // or when postLive has posted a live list.
    while (net::PauseWithin(ctx, interval_) && !postLive(ctx, signals)) {
    }
    // Cleared so that a later Run that falls back to the kept list can start a loop again.
    retrying_ = false;
  }

 private:
  // Fetches, keeps and posts the live list; false when it could not be fetched.
  bool postLive(const Context& ctx, flow::SignalChannel& signals) {
    auto list = game::FetchModpacks(ctx, client_);
    if (!list) return false;
    postList(ctx, signals, std::move(*list));
    return true;
  }

  // Keeps and posts a live list.
  void postList(const Context& ctx, flow::SignalChannel& signals,
                std::vector<game::ModpackInfo> list) {
    // The list is copied here because the signal below still needs it. A failed write is only
    // logged, and the player gets the list all the same.
    if (auto kept = game::KeepModpackList(cacheDir_, {list, secondsNow()}); !kept)
      log::Warning("modpack list not kept: {}", kept.error());
    post(signals, ctx, flow::OpenServerSelectorReady{std::move(list), std::nullopt});
  }

  const std::chrono::milliseconds interval_;
  const std::vector<std::chrono::milliseconds> retryPauses_;
  const std::shared_ptr<sync::TSyncClient> client_;
  const std::filesystem::path cacheDir_;
  std::atomic_bool retrying_ = false;
};

// The launcher of a modpack selected from the kept list: from its kept
// preparation, never from the network.
Result<std::unique_ptr<game::Launcher>> keptLauncher(const Context& ctx,
                                                     const std::filesystem::path& gameDir,
                                                     const game::GameSettings& settings) {
  auto kept = game::ReadKeptPreparation(gameDir);
  if (!kept) return Fail(flow::NeedsNetworkError());
  return game::KeptLauncher(ctx, *kept, gameDir, settings);
}

}  // namespace

void WireGameServices(flow::Services& services, std::shared_ptr<sync::TSyncClient> client,
                      const game::GameSettings& settings,
                      std::function<void(game::GameSettings&)> applyPlayerSettings) {
  // A function, not a value: choices made between two launches reach the second one.
  const auto current = [settings, applyPlayerSettings] {
    game::GameSettings out = settings;
    if (applyPlayerSettings) applyPlayerSettings(out);
    return out;
  };
  // The closure of fullPrepare shares ownership of the poller, which keeps it alive for the task
  // it spawned.
  auto poller = std::make_shared<StatusPoller>(settings.statusInterval, client);

  auto modpacks = std::make_shared<ModpackListSource>(
      settings.statusInterval, settings.listRetryPauses, client, services.cacheDir);
  services.modpackListTask = [modpacks](const Context& ctx, flow::SignalChannel& signals) {
    modpacks->Run(ctx, signals);
  };

  services.fullPrepare = [&services, client, current, poller](
                             const Context& ctx, flow::SignalChannel& signals, game::Server server,
                             std::filesystem::path gameDir, bool verifyEveryFile) {
    if (server.Current) poller->Select(server.Current->Modpack.Id, services, ctx, signals);
    // Translates preparation reports into flow signals: Validating and Completed have counterparts
    // of their own, and the rest pass through unchanged. A new report type must therefore convert
    // to flow::Signal or get a branch here, or this will not compile. The result tells FullPrepare
    // whether the post succeeded.
    auto sink = [&](game::PrepareReport report) {
      return std::visit(
          [&](auto&& r) -> bool {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, game::Validating>) {
              return post(signals, ctx, flow::ValidatingModpack{});
            } else if constexpr (std::is_same_v<R, net::Progress>) {
              return post(signals, ctx, r);
            } else if constexpr (std::is_same_v<R, game::Completed>) {
              return post(signals, ctx, flow::DownloadingComplete{});
            } else {
              return post(signals, ctx, std::move(r));
            }
          },
          std::move(report));
    };
    game::GameSettings prepareSettings = current();
    // Set after current(), so the caller's argument overrides any value from the settings.
    prepareSettings.verifyEveryFile = verifyEveryFile;
    game::FullPrepare(server, ctx, client, sink, gameDir, prepareSettings);
  };

  services.keptCheck = [current](const Context& ctx, flow::SignalChannel& signals,
                                 game::Server server, std::filesystem::path gameDir) {
    if (!post(signals, ctx, flow::ValidatingModpack{})) return;
    const std::string id = server.Current ? server.Current->Modpack.Id : "";
    auto kept = game::ReadKeptPreparation(gameDir);
    if (!kept) {
      log::Info("modpack {} has no kept preparation", id);
      post(signals, ctx, flow::NeedsNetworkError());
      return;
    }
    // A check that fails counts as needing the network, 3 unmatched files post
    // FilesNeedNetworkError(3), and 0 posts DownloadingComplete, the same signal that a Completed
    // report gives in fullPrepare.
    auto unmatched = game::CountUnmatchedFiles(*kept, gameDir, current());
    if (!unmatched) {
      log::Warning("modpack {} not checked: {}", id, unmatched.error());
      post(signals, ctx, flow::NeedsNetworkError());
    } else if (*unmatched > 0) {
      post(signals, ctx, flow::FilesNeedNetworkError(*unmatched));
    } else {
      log::Info("modpack {} matches its kept preparation", id);
      post(signals, ctx, flow::DownloadingComplete{});
    }
  };

  services.gameTask = [&services, client, current](const Context& ctx, flow::SignalChannel& signals,
                                                   game::Server server,
                                                   std::shared_ptr<auth::Session> session) {
    // Gathers every early failure into one result, so the code after it can report the reason and
    // still post StopGame. It moves the session away, so it can be called only once.
    const auto run = [&]() -> Result<> {
      auto gameDir =
          game::GameFolder(services.cacheDir, server.Current ? server.Current->Modpack.Id : "");
      if (!gameDir) return Fail(gameDir.error());
      // A list with a fetch time is a kept one; PlayInstalled asks for the installed files even
      // when the list is live.
      const bool fromInstalled =
          server.OfflineListFetchedAt || (server.Current && server.Current->PlayInstalled);
      auto launcher = fromInstalled ? keptLauncher(ctx, *gameDir, current())
                                    : game::GetLauncher(server, ctx, client, *gameDir, current());
      if (!launcher) return Fail(launcher.error());
      return (*launcher)->Run(SessionCredential(std::move(session)));
    };
    // A start that never ran the game says why, so Play never comes back silently.
    if (auto ran = run(); !ran) {
      log::Error("{}", ran.error());
      if (const auto* ended = ran.error().Find<game::GameExit>()) {
        post(signals, ctx, *ended);
      } else {
        post(signals, ctx, flow::GameNotStarted{flow::ForPlayer(ran.error())});
      }
    }
    // Comes last whether the run succeeded or failed, after any signal that gives the reason.
    post(signals, ctx, flow::StopGame{});
  };
}

}  // namespace orvane::app
