/*
 * Starts the two demo services, saves a signed-in session and builds launcher settings that point
 * at all of it. Both services share one fault plan, and the launchers share the session storage
 * with the checks here. A test can so inject a fault, run a launcher and then compare the install
 * and the session with what was set up. The constructor throws when a service does not start or
 * the session cannot be saved.
 */
#include "demo_world.hpp"

#include <gtest/gtest.h>

#include "fabric_installer/embedded.hpp"
#include "file_key_store.hpp"
#include "support/memory_key_store.hpp"

namespace orvane::reliability {

namespace fs = std::filesystem;

namespace {
const fs::path kSampleRoot = ORVANE_SOURCE_DIR "/tools/devworld/sample";
}

DemoWorld::DemoWorld(bool keyInFile) {
  std::shared_ptr<platform::KeyStore> keys;
  if (keyInFile)
    keys = std::make_shared<FileKeyStore>(config_.Path() / "key");
  else
    keys = std::make_shared<test::MemoryKeyStore>();
  StartSync();
  auto options = devworld::DefaultGameHostOptions();
  options.faults = plan;
  auto host = devworld::GameHost::Start(options);
  if (!host) throw std::runtime_error(host.error().Message());
  host_ = std::move(*host);

  storage_ = std::make_shared<auth::SessionStorage>(auth::SessionStorage{
      config_.Path() / "sess.json", std::make_shared<platform::DataProtection>(std::move(keys))});
  auth::Session session(storage_);
  session.Update([](auth::SessionData& d) {
    d.Profile.ID = kPlayerId;
    d.Profile.Name = "Steve";
    d.Profile.AccessToken = "game-token-secret";
    d.Profile.MSToken =
        auth::OAuthToken{"ms-access-secret", "bearer", "ms-refresh-secret",
                         std::chrono::time_point_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now() + std::chrono::hours(1))};
  });
  if (auto saved = session.Save(); !saved) throw std::runtime_error(saved.error().Message());
  // Taken once the save has succeeded, as the reference that SessionIntact compares a fresh load
  // with.
  savedData_ = session.Snapshot();
}

DemoWorld::~DemoWorld() {
  plan->Release();
  if (host_) host_->Stop();
  if (sync_) sync_->Stop();
}

void DemoWorld::StartSync() {
  auto server =
      devworld::SyncServer::Start({.root = kSampleRoot, .port = syncPort_, .faults = plan});
  if (!server) throw std::runtime_error(server.error().Message());
  sync_ = std::move(*server);
  // syncPort_ is 0 for the first start and then keeps the port that was given, so a restart asks
  // for the same one and launchers already running can reach the service again.
  syncPort_ = sync_->Port();
  syncTarget_ = sync_->Target();
}

void DemoWorld::StopSync() {
  if (sync_) sync_->Stop();
  // With the pointer cleared, a second StopSync or the destructor does not stop the service twice.
  sync_.reset();
}

LauncherSettings DemoWorld::Settings() const {
  LauncherSettings s;
  s.syncTarget = syncTarget_;
  s.game.meta = host_->Settings();
  // Must follow the line above, which replaces the whole of meta and would undo it.
  s.game.meta.appFolder = meta::test::kAppFolder;
  s.game.launcherName = "OrvaneLauncher";
  s.game.launcherVersion = "0.1.86";
  s.game.meta.fabricInstallerJar = fabric_installer::EmbeddedInstallerJar();
  s.cacheDir = CacheDir();
  s.storage = storage_;
  return s;
}

Result<std::unique_ptr<LauncherRun>> DemoWorld::StartLauncher() const {
  return LauncherRun::Start(Settings(), std::chrono::seconds(120));
}

testing::AssertionResult DemoWorld::SessionIntact() const {
  // The launcher saves the session again whenever it leaves a state (sealed
  // anew each time), so intact means: there, sealed, and reading back the same.
  std::string now;
  // An exception from reading becomes a failed assertion with its reason, so a caller using
  // EXPECT_TRUE goes on with its other checks.
  try {
    now = test::ReadFile(SessionFile());
  } catch (const std::exception& e) {
    return testing::AssertionFailure() << "session file unreadable: " << e.what();
  }
  if (fs::exists(SessionFile().string() + ".bad"))
    return testing::AssertionFailure() << "session was set aside as unreadable";
  // A leading brace is taken as plain JSON, that is, data written without being sealed.
  if (now.empty() || now.front() == '{')
    return testing::AssertionFailure() << "session file is empty or not sealed";
  // A new session on the same storage has to load from the file, so the comparison does not rest
  // on data a launcher holds in memory.
  auth::Session session(storage_);
  if (auto loaded = session.Load(Context::Background()); !loaded)
    return testing::AssertionFailure() << loaded.error().Message();
  if (!(session.Snapshot() == savedData_))
    return testing::AssertionFailure()
           << "session reads back different: " << session.ToPageJSON().dump();
  return testing::AssertionSuccess();
}

InstallCheck DemoWorld::CheckModpack(const std::string& id) const {
  // Only Fabric modpacks get their own files from the sync service.
  const fs::path files = id == kFabric ? kSampleRoot / id / "files" : fs::path();
  const auto expected = ExpectedInstall(*host_, GameRoot(), GameDir(id), files);
  return CheckInstall(expected, {GameRoot(), GameDir(id)});
}

// Keeps the order of MetaFiles and gives an empty list when no path matches, so a caller must not
// take the first entry unchecked unless the prefix is known to exist.
std::vector<std::string> DemoWorld::MetaPaths(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& [path, file] : host_->MetaFiles())
    if (path.starts_with(prefix)) out.push_back(path);
  return out;
}

}  // namespace orvane::reliability
