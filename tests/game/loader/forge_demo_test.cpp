// Forge 1.20.1 and NeoForge 21.1 modpacks prepared against the demo world's
// repositories: the installer fetched and checked, the client processors run
// for real on the game's Java, run no more once their outputs check, run
// again when an output is damaged, and the installer fetched again when it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "game/forge_content.hpp"
#include "game/game_fixture.hpp"
#include "game/kept_preparation.hpp"
#include "game/loader/forge/forge_version.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "net/download.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"

namespace orvane::loader {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::WriteFile;
using Strings = std::vector<std::string>;

struct Pack {
  LoaderKind kind;
  const char* minecraft;
  const char* loader;
  const char* id;
  const char* patched;  // the client processor's output, under libraries/
  Strings gameArgs;     // some of those the game gets, in order
};

void PrintTo(const Pack& p, std::ostream* out) {
  *out << p.id;
}

const Pack kForge{LoaderKind::Forge,
                  "1.20.1",
                  "47.3.0",
                  "forge-1.20.1-47.3.0",
                  "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar",
                  {"--launchTarget", "forgeclient", "--fml.forgeVersion", "47.3.0"}};
const Pack kNeoForge{LoaderKind::NeoForge,
                     "1.21.1",
                     "21.1.77",
                     "neoforge-1.21.1-21.1.77",
                     "net/neoforged/neoforge/21.1.77/neoforge-21.1.77-client.jar",
                     {"--fml.neoForgeVersion", "21.1.77", "--fml.fmlVersion", "4.0.24"}};

// What one preparation reported: the processor steps and how it ended.
struct Outcome {
  std::size_t processorSteps = 0;
  std::string end;  // "completed" or the error's text
};

class ForgeDemo : public meta::test::DemoHostSuite, public ::testing::WithParamInterface<Pack> {
 protected:
  game::GameSettings settings() const {
    game::GameSettings s;
    s.meta = host_->Settings();
    s.meta.appFolder = cache.AppFolder();
    return s;
  }

  game::Server selected() const {
    const auto& p = GetParam();
    game::ModpackInfo info;
    info.Id = "pack";
    info.Kind = p.kind;
    info.Versions = {p.minecraft, "1.0.0", p.loader};
    game::Server s;
    s.Current = game::ServerInfo{info, {}, {}, {}};
    return s;
  }

  Outcome prepare() {
    std::mutex mu;
    Outcome out;
    game::FullPrepare(
        selected(), Context::Background(), sync,
        [&](game::PrepareReport r) {
          std::lock_guard lock(mu);
          if (const auto* p = std::get_if<net::Progress>(&r); p && p->Stage == net::kProcessorStage)
            ++out.processorSteps;
          if (std::holds_alternative<game::Completed>(r)) out.end = "completed";
          if (const auto* e = std::get_if<Error>(&r)) out.end = e->Message();
          return true;
        },
        gameDir, settings());
    return out;
  }

  std::string root() const { return cache.GameRoot(); }
  std::string patched() const { return root() + "/libraries/" + GetParam().patched; }
  std::string installer() const { return root() + "/loaders/" + GetParam().id + "/installer.jar"; }

  meta::test::ScopedCacheDir cache;
  std::shared_ptr<orvane::test::FakeSync> sync = [] {
    auto s = std::make_shared<orvane::test::FakeSync>();
    s->manifest = [](const pb::ModpackID&) -> Result<pb::Manifest> { return pb::Manifest{}; };
    return s;
  }();
  fs::path gameDir = cache.Path() / "instances/pack";
};

TEST_P(ForgeDemo, ProcessorsRunOnceAndRepairWhatIsDamaged) {
  orvane::test::LogCapture log;
  auto first = prepare();
  ASSERT_EQ(first.end, "completed") << log.All();
  EXPECT_GE(first.processorSteps, 2u) << "each processor's start and the stage's end";
  EXPECT_EQ(sync->manifest.Calls(), 1) << "a loader's modpack has a manifest";
  const auto output = ReadFile(patched());
  ASSERT_FALSE(output.empty());
  const auto served = ReadFile(installer());
  ASSERT_FALSE(served.empty());

  // Everything checks: no processor runs.
  auto second = prepare();
  EXPECT_EQ(second.end, "completed");
  EXPECT_EQ(second.processorSteps, 0u);

  // A damaged output is made again.
  WriteFile(patched(), "damaged");
  auto third = prepare();
  EXPECT_EQ(third.end, "completed") << log.All();
  EXPECT_GT(third.processorSteps, 0u);
  EXPECT_EQ(ReadFile(patched()), output);

  // A damaged installer is fetched again.
  WriteFile(installer(), "damaged");
  auto fourth = prepare();
  EXPECT_EQ(fourth.end, "completed") << log.All();
  EXPECT_EQ(ReadFile(installer()), served);

  // The launch takes the loader's main class and arguments from its JSON.
  auto launcher = game::GetLauncher(selected(), Context::Background(), sync, gameDir, settings());
  ASSERT_TRUE(launcher) << launcher.error().Message();
  const auto args = (*launcher)->arguments(game::test::Player{}, gameDir.string());
  auto main = std::find(args.begin(), args.end(), "cpw.mods.bootstraplauncher.BootstrapLauncher");
  ASSERT_NE(main, args.end());
  const auto& want = GetParam().gameArgs;
  EXPECT_NE(std::search(main, args.end(), want.begin(), want.end()), args.end());
  EXPECT_EQ(std::find_if(args.begin(), args.end(),
                         [](const std::string& a) { return a.starts_with("-Dlog4j.config"); }),
            args.end());

  // The demo loader's bootstrap starts the demo game from the patched jar:
  // it stops, as the real one does, when the launch is not as the loader wants.
  ASSERT_TRUE((*launcher)->Run(game::test::Player{})) << log.All();
  const auto report = nlohmann::json::parse(ReadFile(gameDir / "orvane-demo-report.json"));
  EXPECT_EQ(report["mainClass"], "cpw.mods.bootstraplauncher.BootstrapLauncher");
  EXPECT_EQ(report["gameJar"], patched());

  // Without any host, the kept preparation starts the same game.
  auto kept = game::ReadKeptPreparation(gameDir);
  ASSERT_TRUE(kept);
  auto offline = settings();
  offline.meta.manifestBase = offline.meta.forgeMavenBase = offline.meta.neoforgeMavenBase =
      "http://127.0.0.1:1";
  auto fromKept = game::KeptLauncher(Context::Background(), *kept, gameDir, offline);
  ASSERT_TRUE(fromKept) << fromKept.error().Message();
  EXPECT_EQ((*fromKept)->arguments(game::test::Player{}, gameDir.string()), args);

  // A processor that fails is named, with the last lines it wrote.
  auto failing = dynamic_cast<const forge::ForgeVersion&>((*launcher)->Version());
  ASSERT_TRUE(failing.profile);
  auto processor = failing.profile->Processors.back();
  processor.Args = {"--clean"};
  processor.Outputs.clear();
  failing.profile->Processors = {processor};
  auto failed = failing.FinishInstall(Context::Background(), [](std::size_t, std::size_t) {});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().Is<meta::LoaderSetupFailed>());
  EXPECT_TRUE(failed.error().Message().starts_with("processor " + processor.Jar +
                                                   " failed: exit status 1:\n"))
      << failed.error().Message();
  EXPECT_NE(failed.error().Message().find("unexpected argument --clean"), std::string::npos)
      << failed.error().Message();
}

INSTANTIATE_TEST_SUITE_P(Loaders, ForgeDemo, ::testing::Values(kForge, kNeoForge),
                         [](const auto& info) { return LoaderKindName(info.param.kind); });

}  // namespace
}  // namespace orvane::loader
