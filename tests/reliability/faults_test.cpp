// Faults injected into the demo world's hosts while the launcher prepares the
// Fabric modpack: each must end in the "error" state with a message and a log
// line, leave every file absent or right and the session untouched, and a
// later selection must end "ready" once the fault has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "demo_world.hpp"
#include "support/log_capture.hpp"

namespace orvane::reliability {
namespace {

using namespace std::chrono_literals;
using devworld::HttpFault;
using devworld::SyncFault;

constexpr auto kSettle = 240s;  // one selection, including a stalled file's four tries

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<DemoWorld>();
    auto started = world->StartLauncher();
    ASSERT_TRUE(started) << started.error().Message();
    launcher = std::move(*started);
    auto opened = launcher->OpenSelector(120s);
    ASSERT_TRUE(opened) << opened.error().Message();
  }

  void TearDown() override {
    launcher.reset();
    world.reset();
  }

  Selection select(const std::string& id = kFabric) {
    auto selected = launcher->Select(id, kSettle);
    if (!selected) {
      ADD_FAILURE() << selected.error().Message();
      return {};
    }
    return *selected;
  }

  // The failed selection: the error state with a message, a log line, no
  // damage on disk.
  void expectCleanFailure(const Selection& failed, const std::string& named) {
    ASSERT_EQ(failed.state, "error") << failed.last.dump();
    // The outcome as the player sees it, for the reliability report.
    std::cout << "[outcome] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
              << ": " << failed.error << " (faults injected: " << world->plan->Injected() << ")\n";
    EXPECT_FALSE(failed.error.empty());
    if (!named.empty())
      EXPECT_NE(failed.error.find(named), std::string::npos)
          << "the message names " << named << ": " << failed.error;
    EXPECT_TRUE(log.Contains("modpack preparation failed: ")) << "error line in the log";
    EXPECT_FALSE(log.Contains("Modpack has been verified"));
    const auto install = world->CheckModpack(kFabric);
    EXPECT_TRUE(install.Sound()) << install.Describe();
    EXPECT_TRUE(world->SessionIntact());
  }

  // The next selection after the fault has passed.
  void expectRecovery() {
    const auto ready = select();
    EXPECT_EQ(ready.state, "ready") << ready.last.dump();
    EXPECT_EQ(ready.texts.back(), "ready");
    const auto install = world->CheckModpack(kFabric);
    EXPECT_TRUE(install.Complete()) << install.Describe();
    EXPECT_GT(install.checked, 300);
    EXPECT_TRUE(world->SessionIntact());
  }

  // A plain library (not a natives archive) that every system fetches.
  std::string library() const {
    auto paths = world->MetaPaths("/libraries/com/mojang/logging/");
    if (paths.empty()) ADD_FAILURE() << "no library";
    return paths.empty() ? "" : paths.front();
  }
  std::string asset() const { return world->MetaPaths("/assets/").front(); }

  test::LogCapture log;
  std::unique_ptr<DemoWorld> world;
  std::unique_ptr<LauncherRun> launcher;
};

// A fault on one file that every try of one preparation meets, then passes.
struct FileFault {
  const char* name;
  HttpFault fault;
  bool asset;  // else a library
  int times;   // FaultPlan::kAlways: until the test clears it
};

class FileFaults : public Faults, public ::testing::WithParamInterface<FileFault> {};

TEST_P(FileFaults, EndInAnErrorLeaveNoDamageAndRecover) {
  const auto& c = GetParam();
  const std::string target = c.asset ? asset() : library();
  world->plan->Http(target, c.fault, c.times);

  const auto failed = select();
  const std::string name = target.substr(target.rfind('/') + 1);
  expectCleanFailure(failed, name);
  EXPECT_TRUE(log.Contains("has not been downloaded")) << "the file's own line";
  EXPECT_GE(world->plan->Injected(), 4) << "each of the four tries met the fault";

  if (c.times == devworld::FaultPlan::kAlways) world->plan->Clear();
  expectRecovery();
}

INSTANTIATE_TEST_SUITE_P(
    Http, FileFaults,
    ::testing::Values(
        // Bursts longer than one preparation's four tries: the next one heals.
        FileFault{"Status500Burst", HttpFault::Status500, false, 6},
        FileFault{"Status503Burst", HttpFault::Status503, true, 6},
        FileFault{"ResetMidBody", HttpFault::ResetMidBody, false, devworld::FaultPlan::kAlways},
        FileFault{"TruncatedBody", HttpFault::Truncated, true, devworld::FaultPlan::kAlways},
        FileFault{"WrongContent", HttpFault::WrongContent, false, devworld::FaultPlan::kAlways},
        FileFault{"RedirectLoop", HttpFault::RedirectLoop, false, devworld::FaultPlan::kAlways},
        FileFault{"Stall", HttpFault::Stall, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, ABurstShorterThanTheRetriesHealsWithinOnePreparation) {
  world->plan->Http(library(), HttpFault::Status503, 3);
  world->plan->Http("/mc/game/version_manifest.json", HttpFault::Status500, 3);
  const auto ready = select();
  EXPECT_EQ(ready.state, "ready") << ready.last.dump();
  EXPECT_EQ(world->plan->Injected(), 6);
  const auto install = world->CheckModpack(kFabric);
  EXPECT_TRUE(install.Complete()) << install.Describe();
}

TEST_F(Faults, ABrokenRuntimeArchiveEndsInAnErrorAndRecovers) {
  const std::string archive = "/" + platform::PlatformTraits::Current().runtimeArchive;
  world->plan->Http(archive, HttpFault::Truncated);
  const auto failed = select();
  expectCleanFailure(failed, "");
  EXPECT_TRUE(log.Contains("Launcher failed: ")) << log.All();
  EXPECT_FALSE(std::filesystem::exists(world->CacheDir() / "jre/jdk-17.0.3+7-jre/bin/java"))
      << "no runtime is left that looks complete";
  world->plan->Clear();
  expectRecovery();
}

TEST_F(Faults, ASyncStreamThatBreaksMidFileEndsInAnErrorAndRecovers) {
  world->plan->Sync("mods/", SyncFault::ErrorMidFile, 8);
  const auto failed = select();
  expectCleanFailure(failed, "mods/");
  EXPECT_TRUE(log.Contains("unable to read tsync response")) << log.All();
  EXPECT_EQ(failed.last["server"]["current"]["error_problem"]["code"], "mod_download_failed")
      << "the player reads that a modpack file did not come, not that something went wrong";
  // Four tries of each of the two mods met the broken stream.
  EXPECT_EQ(world->plan->Injected(), 8);
  expectRecovery();
}

TEST_F(Faults, ASyncServiceThatDisappearsDuringPreparationEndsInAnErrorAndRecovers) {
  world->plan->Sync("mods/", SyncFault::Hold, 1);
  std::jthread stopper([this] {
    if (world->plan->WaitHeld(1, 200s)) world->StopSync();
  });
  const auto failed = select();
  stopper.join();
  expectCleanFailure(failed, "mods/");

  world->StartSync();
  // The channel reconnects with a short back-off; a player retries until
  // the service answers again (bounded).
  Selection last;
  for (int attempt = 0; attempt < 20; ++attempt) {
    last = select();
    if (last.state == "ready") break;
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(last.state, "ready") << last.last.dump();
  const auto install = world->CheckModpack(kFabric);
  EXPECT_TRUE(install.Complete()) << install.Describe();
  EXPECT_TRUE(world->SessionIntact());
}

}  // namespace
}  // namespace orvane::reliability
