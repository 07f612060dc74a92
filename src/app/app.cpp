/*
 * Stands between the page and the flow engine: player actions become signals on sigCh_, and the
 * engine's states come back through stateCh_ to a waiting State call. startup prepares folders,
 * settings, session storage and the sync client, then stays in flow::Run until the context ends,
 * while page calls arrive in the meantime. Calls such as GetSettings first wait on startedCv_ for
 * that preparation. A restart takes two steps: RestartSelf sets respawn_ and quits the shell, and
 * respawnHook then acts on the flag. Operations gives the shell the table of names through which
 * the page reaches these methods.
 */
#include "app/app.hpp"

#include <cstdio>

#include "app/game_services.hpp"
#include "app/news.hpp"
#include "app/page_language.hpp"
#include "auth/session_renewal.hpp"
#include "flow/microsoft_sign_in.hpp"
#include "game/game_folder.hpp"
#include "game/run.hpp"
#include "platform/folders.hpp"
#include "platform/machine_memory.hpp"
#include "platform/process.hpp"
#include "platform/process_replace.hpp"
#include "platform/system_languages.hpp"
#include "sync/grpc_client.hpp"
#include "sync/update/self_update.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::app {

App::App(AppOptions options) : options_(std::move(options)) {
  if (!options_.connectSync) {
    options_.connectSync = [target = options_.settings.syncTarget,
                            channel = options_.settings.syncChannel] {
      return sync::OpenTSyncClient(target, channel);
    };
  }
}

App::~App() = default;

// The pointer is null until startup sets it, so a caller has to be past waitStarted, as in
// OpenLogsFolder.
shell::Runtime& App::runtime() {
  return *runtime_;
}

// Returns only when the engine has ended. What a page call reads after waitStarted is set before
// started_ turns true, so a new field of that kind belongs above that block.
void App::startup(const Context& ctx, shell::Runtime& runtime) {
  auto cache = platform::UserCacheDir();
  // Fatal has to end the process here: the lines after it dereference the result.
  if (!cache) log::Fatal("unable to detect cache dir");
  const Settings::Build& build = options_.settings.build;
  cacheDir_ = *cache / build.appName;
  MakeAppDir(cacheDir_);
  auto config = platform::UserConfigDir();
  if (!config) log::Fatal("unable to detect config dir");
  configDir_ = *config / build.appName;
  MakeAppDir(configDir_);
  log::AddFileSink(cacheDir_);
  // Which launcher wrote the log from here on (an update changes it at the restart).
  log::Info("{} {}", build.appName, build.version);

  runtime_ = &runtime;
  playerSettings_ =
      std::make_shared<SettingsFile>(configDir_ / "settings.json", platform::MachineMemoryMB());
  if (!options_.keyStore) options_.keyStore = platform::UserKeyStore(configDir_);
  sessionStorage_ = std::make_shared<auth::SessionStorage>(auth::SessionStorage{
      configDir_ / "sess.json", std::make_shared<platform::DataProtection>(options_.keyStore)});

  ctx_ = ctx;
  if (options_.connectSync) {
    // Without a sync service the launcher still starts, with tsync_ left null and handed on as
    // such to WireGameServices and CheckUpdate.
    if (auto client = options_.connectSync()) {
      tsync_ = *client;
    } else {
      log::Error("can't connect to modpack server: {}", client.error());
    }
  }
  {
    // The lock matters although started_ is atomic: without it the change and the notify could
    // fall between a waiter's test and its sleep, and that page call would hang.
    std::lock_guard lock(startedMu_);
    started_ = true;
  }
  startedCv_.notify_all();

  flow::Services services;
  services.cacheDir = cacheDir_;
  services.sessionStorage = sessionStorage_;
  // The callback holds a reference to the runtime, which must therefore outlive the engine. The
  // language is looked up on each call, so a changed setting takes effect without a restart.
  flow::UseMicrosoftSignIn(
      services, options_.settings.auth, sigCh_, [&runtime] { runtime.WindowPresent(); },
      [settings = playerSettings_] {
        return PageLanguage(settings->Get().language, platform::SystemLanguages());
      });
  services.openInBrowser = [&runtime](const std::string& address) {
    runtime.BrowserOpenURL(address);
  };
  services.renewSession =
      [renewer = std::make_shared<auth::SessionRenewer>(options_.settings.auth)](
          const Context& ctx, auth::Session& session) { return renewer->Renew(ctx, session); };
  WireGameServices(
      services, tsync_, gameSettings(),
      [settings = playerSettings_](game::GameSettings& game) { settings->ApplyTo(game); });
  if (options_.wireServices) options_.wireServices(services, ctx_);
  flow::Run(ctx_, flow::StateBootstrap{}, stateCh_, sigCh_, services);

  // The engine has ended by now. Closing the channels makes later posts fail and releases a State
  // call still waiting for a state.
  tsync_.reset();
  stateCh_.Close();
  sigCh_.Close();
}

// Success means the signal was handed over, not that the action is done; the outcome reaches the
// page through State.
Result<> App::post(flow::Signal signal) {
  if (!sigCh_.Send(std::move(signal))) return Fail("the launcher is shutting down");
  return {};
}

// Page calls can arrive before start-up has made the folders.
void App::waitStarted() {
  std::unique_lock lock(startedMu_);
  // The test lets a call after start-up pass at once and guards against spurious wake-ups.
  startedCv_.wait(lock, [&] { return started_.load(); });
}

Result<> App::JSReady() {
  waitStarted();
  // Each page load, reloads included, gets a fresh session object read from storage and sends it
  // to the engine with Ready.
  auto session = std::make_shared<auth::Session>(sessionStorage_);
  if (auto loaded = session->Load(ctx_); !loaded)
    log::Fatal("session not loaded: {}", loaded.error());
  if (auto ready = post(flow::Ready{runtime().Environment(), session, false}); !ready) return ready;
  // The last chosen modpack is chosen again once per run, after the sign-in is
  // settled: at the page's first load, never at a reload.
  if (restoredModpack_.exchange(true)) return {};
  const std::string last = playerSettings_->Get().lastModpack;
  if (!last.empty()) return post(flow::SelectServer{last});
  return {};
}

// The same signal as from JSReady, but with an empty environment, no session and the flag true,
// where JSReady passes false.
Result<> App::Continue() {
  return post(flow::Ready{{}, nullptr, true});
}
Result<> App::LoginMicrosoft() {
  return post(flow::Login{});
}
Result<> App::CancelLogin() {
  return post(flow::CancelLogin{});
}
Result<> App::OpenLoginPage() {
  return post(flow::OpenLoginPage{});
}
Result<> App::SignOut() {
  return post(flow::SignOut{});
}
Result<> App::OpenServerSelector() {
  return post(flow::OpenServerSelector{});
}
Result<> App::CloseServerSelector() {
  return post(flow::CloseServerSelector{});
}
// A failed save is only logged, so the choice still takes effect in this run.
Result<> App::SelectServer(const std::string& id) {
  waitStarted();
  if (auto kept = playerSettings_->RememberModpack(id); !kept) log::Error("{}", kept.error());
  return post(flow::SelectServer{id});
}
Result<> App::RunGame() {
  return post(flow::RunGame{});
}
Result<> App::PlayInstalled() {
  return post(flow::PlayInstalled{});
}
Result<> App::VerifyAllFiles() {
  return post(flow::VerifyAllFiles{});
}

Result<nlohmann::json> App::GetSettings() {
  waitStarted();
  auto out = ToJSON(playerSettings_->Get());
  out["minMemoryMB"] = kMinMemoryMB;
  // 0 tells the page that the machine's memory is unknown.
  out["machineMemoryMB"] = playerSettings_->MachineMemoryMB().value_or(0);
  out["version"] = options_.settings.build.version;
  return out;
}

// Answers with the settings as stored, not as sent, so the page can show what was kept.
Result<nlohmann::json> App::SaveSettings(const nlohmann::json& settings) {
  waitStarted();
  auto saved = playerSettings_->Replace(settings);
  if (!saved) return Fail(saved.error());
  log::Info("settings saved: memory {} MB", saved->memoryMB);
  return GetSettings();
}

Result<> App::OpenGameFolder() {
  waitStarted();
  const std::string modpack = playerSettings_->Get().lastModpack;
  if (modpack.empty()) return Fail("no modpack chosen yet");
  auto folder = game::GameFolder(cacheDir_, modpack);
  if (!folder) return Fail(folder.error());
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  runtime().OpenFolder(*folder);
  return {};
}

Result<> App::OpenLogsFolder() {
  waitStarted();
  runtime().OpenFolder(cacheDir_);
  return {};
}

// Hashing every file checks the runtime's files too: a damaged one is fetched again.
Result<> App::RepairJava() {
  log::Info("repairing the Java runtime");
  return post(flow::VerifyAllFiles{});
}

// Only the run log of a modpack's own game folder is ever opened.
Result<> App::OpenGameLog(const std::string& id) {
  auto gameDir = game::GameFolder(cacheDir_, id);
  if (!gameDir) return Fail(gameDir.error());
  runtime().OpenLocalFile(*gameDir / game::kRunLogFolder / game::kRunLogName);
  return {};
}

sync::update::UpdateSettings App::updateSettings() {
  sync::update::UpdateSettings settings = options_.update;
  settings.version = options_.settings.build.version;
  settings.publicKey = options_.settings.build.updatePublicKey;
  settings.allowUnsigned = options_.settings.allowUnsignedUpdates;
  settings.buildType = runtime().Environment().buildType;
  settings.platform = runtime().Environment().platform;
  settings.arch = runtime().Environment().arch;
  return settings;
}

// The game names itself and keeps its files after the build.
game::GameSettings App::gameSettings() const {
  game::GameSettings settings = options_.settings.game;
  settings.launcherName = options_.settings.build.appName;
  settings.launcherVersion = options_.settings.build.version;
  settings.clientId = options_.settings.auth.ClientID;
  // Has to be the same name as in cacheDir_: OpenGameFolder looks for the game under cacheDir_,
  // while the game places its files by appFolder.
  settings.meta.appFolder = options_.settings.build.appName;
  return settings;
}

// Three outcomes: an error, JSON null when there is no update to offer, or its version numbers,
// such as major 1, minor 4, patch 2.
Result<nlohmann::json> App::CheckUpdate() {
  waitStarted();
  auto found = sync::update::CheckUpdate(ctx_, tsync_.get(), updateSettings());
  if (!found) return Fail(found.error());
  if (!*found) return nlohmann::json(nullptr);
  return nlohmann::json{
      {"major", (*found)->major()}, {"minor", (*found)->minor()}, {"patch", (*found)->patch()}};
}
Result<> App::SelfUpdate() {
  waitStarted();
  auto updated = sync::update::SelfUpdate(ctx_, tsync_.get(), updateSettings());
  if (!updated) return Fail(updated.error());
  if (*updated) return post(flow::SuccessfullyUpdated{});
  return {};
}

Result<> App::RestartSelf() {
  waitStarted();
  // Set before Quit, because respawnHook reads it during the shutdown that Quit begins.
  respawn_ = true;
  runtime().Quit();
  return {};
}

Result<nlohmann::json> App::GetNews() {
  return app::GetNews(ctx_, options_.settings.newsSite);
}

// A newer call takes over from an older one. Say call 1 waits in Recv: call 2 stops it and queues
// at stateMutex_. If call 3 comes before call 2 has its turn, call 2 finds generation 3 instead of
// its own 2 and gives up, and call 3 waits for the state. Without the number, call 2 could go on
// to wait and hold up call 3, which had found nothing of call 2 to stop.
Result<nlohmann::json> App::State() {
  std::uint64_t mine = 0;
  {
    std::lock_guard lock(cancelMu_);
    mine = ++stateGeneration_;
    if (waitingState_) waitingState_->request_stop();
  }
  // Held through Recv so that one call at a time takes states. cancelMu_ is held only for short
  // steps, never while waiting, or a newer call could not reach the stop source.
  std::lock_guard hold(stateMutex_);
  std::stop_source stop;
  {
    std::lock_guard lock(cancelMu_);
    // A still newer call arrived while this one waited for its turn.
    if (stateGeneration_ != mine) return Fail("state call was canceled by another state call");
    // A copy of a stop_source shares its stop state, so request_stop on this one ends the Recv
    // below.
    waitingState_ = stop;
  }
  log::Trace("state call {} waiting", mine);
  auto state = stateCh_.Recv(stop.get_token());
  {
    std::lock_guard lock(cancelMu_);
    waitingState_.reset();
  }
  if (!state) return Fail("state call was canceled by another state call");
  return flow::ToPageJSON(*state);
}

nlohmann::json App::MetaStates() {
  return nlohmann::json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr});
}

void App::respawnHook(shell::Runtime& runtime, const std::vector<std::string>& arguments) {
  if (!respawn_) return;
  auto exe = platform::ExecutablePath();
  if (!exe) {
    log::Warning("unable to restart: {}", exe.error());
    return;
  }
  (void)runtime;
  log::Info("restarting as {}", exe->string());
  log::Logger().flush();
  // Replacing the process throws away unwritten stdio buffers, so they are flushed first.
  std::fflush(nullptr);
  // On Linux the new launcher takes this process's place; on Windows it runs
  // beside it, and this one ends without waiting for it.
  if (auto replaced = platform::ReplaceProcess(*exe, arguments, platform::CurrentEnvironment());
      !replaced) {
    log::Warning("unable to restart: {}", replaced.error());
  }
}

namespace {
// An operation's first argument as text; empty when it has none.
Result<std::string> textArgument(const nlohmann::json& args, std::string_view what) {
  std::string text;
  if (!args.empty()) {
    if (auto read = json::ReadJSON(args[0], text); !read)
      return Fail(Wrap(read.error(), "{}: {}", what, read.error()));
  }
  return text;
}
}  // namespace

shell::Operations App::Operations() {
  using Json = nlohmann::json;
  // Gives operations without a value the common result type: success becomes JSON null. The
  // lambdas below copy it, since a reference to this local would dangle, and they hold this, so
  // the App must outlive the table.
  auto none = [](Result<> r) -> Result<Json> {
    if (!r) return Fail(r.error());
    return Json(nullptr);
  };
  return {
      {"JSReady", [=, this](const Json&) { return none(JSReady()); }},
      {"Continue", [=, this](const Json&) { return none(Continue()); }},
      {"LoginMicrosoft", [=, this](const Json&) { return none(LoginMicrosoft()); }},
      {"CancelLogin", [=, this](const Json&) { return none(CancelLogin()); }},
      {"OpenLoginPage", [=, this](const Json&) { return none(OpenLoginPage()); }},
      {"SignOut", [=, this](const Json&) { return none(SignOut()); }},
      {"OpenServerSelector", [=, this](const Json&) { return none(OpenServerSelector()); }},
      {"CloseServerSelector", [=, this](const Json&) { return none(CloseServerSelector()); }},
      {"SelectServer",
       [=, this](const Json& args) -> Result<Json> {
         auto id = textArgument(args, "server id");
         if (!id) return Fail(id.error());
         return none(SelectServer(*id));
       }},
      {"RunGame", [=, this](const Json&) { return none(RunGame()); }},
      {"PlayInstalled", [=, this](const Json&) { return none(PlayInstalled()); }},
      {"VerifyAllFiles", [=, this](const Json&) { return none(VerifyAllFiles()); }},
      {"GetSettings", [this](const Json&) { return GetSettings(); }},
      {"SaveSettings",
       [this](const Json& args) -> Result<Json> {
         // A call without an argument passes null on, leaving the decision to Replace.
         return SaveSettings(args.empty() ? Json(nullptr) : args[0]);
       }},
      {"OpenGameFolder", [=, this](const Json&) { return none(OpenGameFolder()); }},
      {"OpenLogsFolder", [=, this](const Json&) { return none(OpenLogsFolder()); }},
      {"RepairJava", [=, this](const Json&) { return none(RepairJava()); }},
      {"OpenGameLog",
       [=, this](const Json& args) -> Result<Json> {
         auto id = textArgument(args, "modpack id");
         if (!id) return Fail(id.error());
         return none(OpenGameLog(*id));
       }},
      {"CheckUpdate", [this](const Json&) { return CheckUpdate(); }},
      {"SelfUpdate", [=, this](const Json&) { return none(SelfUpdate()); }},
      {"RestartSelf", [=, this](const Json&) { return none(RestartSelf()); }},
      {"GetNews", [this](const Json&) { return GetNews(); }},
      {"State", [this](const Json&) { return State(); }},
      {"MetaStates", [this](const Json&) -> Result<Json> { return MetaStates(); }},
  };
}

}  // namespace orvane::app
