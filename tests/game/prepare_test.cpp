// Preparation of a modpack against the demo world's game services.
#include "game/prepare.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "game/game_host.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/game_root.hpp"
#include "net/http_client.hpp"
#include "net/part_fetch.hpp"
#include "net/request.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using orvane::test::LogCapture;
using orvane::test::WriteFile;

// Collects what a preparation reports. The sink captures this, so a Reports object has to outlive
// the preparation it is passed to; the lock allows reports to arrive from several threads.
struct Reports {
  std::mutex mu;
  std::vector<PrepareReport> all;

  PrepareSink sink() {
    return [this](PrepareReport r) {
      std::lock_guard lock(mu);
      all.push_back(std::move(r));
      return true;
    };
  }
  // "V", "P", "C" or "E: <message>" per report.
  std::vector<std::string> kinds() {
    // A report holds one alternative at a time, so at most one of the tests below adds an entry,
    // and the list keeps the order of arrival.
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (const auto& r : all) {
      if (std::holds_alternative<Validating>(r)) out.push_back("V");
      if (std::holds_alternative<net::Progress>(r)) out.push_back("P");
      if (std::holds_alternative<Completed>(r)) out.push_back("C");
      if (const auto* e = std::get_if<Error>(&r)) out.push_back("E: " + e->Message());
    }
    return out;
  }
};

Server selected(loader::LoaderKind kind, std::string minecraft, std::string loader = "") {
  ModpackInfo info;
  info.Id = "pack";
  info.Kind = kind;
  // Filled by position: the game version comes first and the loader version last, the latter left
  // empty for Vanilla.
  info.Versions = {std::move(minecraft), "1.0.0", std::move(loader)};
  Server s;
  s.Current = ServerInfo{info, {}, {}, {}};
  return s;
}

class Prepare : public meta::test::DemoHostSuite {
 protected:
  // Starts from the demo host's own settings, so requests go to that host, and sets the app folder
  // the tests use. A fresh copy is built per call, so no test alters another call's settings.
  GameSettings settings() const {
    GameSettings s;
    s.meta = host_->Settings();
    s.meta.appFolder = meta::test::kAppFolder;
    return s;
  }

  // Declared ahead of gameDir, which is built from its path.
  meta::test::ScopedCacheDir cache;
  std::shared_ptr<orvane::test::FakeSync> sync = std::make_shared<orvane::test::FakeSync>();
  Context ctx = Context::Background();
  fs::path gameDir = cache.Path() / "OrvaneLauncher/instances/pack";
};

TEST_F(Prepare, LauncherAssemblyFailures) {
  auto none = GetLauncher(Server{}, ctx, sync, gameDir, settings());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "server not selected");

  // The cast makes a value that is not a known loader kind, and the message has to print its
  // number.
  auto unknownKind = GetLauncher(selected(static_cast<loader::LoaderKind>(7), "1.20.1", "1.0.0"),
                                 ctx, sync, gameDir, settings());
  ASSERT_FALSE(unknownKind);
  EXPECT_EQ(unknownKind.error().Message(), "invalid mc instance: unknown launcher kind: 7");

  auto unknown =
      GetLauncher(selected(loader::LoaderKind::Vanilla, "9.9.9"), ctx, sync, gameDir, settings());
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().Message().starts_with("invalid mc instance: "))
      << unknown.error().Message();
  // The call count spans all three attempts above, so an invalid selection is refused before the
  // sync service is asked for anything.
  EXPECT_EQ(sync->manifest.Calls(), 0) << "neither asks for a manifest";

  // The sync service cannot deliver a Fabric modpack's manifest.
  sync->manifest = [](const pb::ModpackID& id) -> Result<pb::Manifest> {
    // The id is the "pack" set in selected(), which is how "pack is gone" comes to stand in the
    // expected message.
    return Fail("rpc error: code = Unavailable desc = {} is gone", id.id());
  };
  LogCapture log;
  Reports reports;
  // FullPrepare returns nothing to check here: the failure arrives through the sink as the last
  // report, and the same text goes to the log behind a prefix.
  FullPrepare(selected(loader::LoaderKind::Fabric, "1.20.1", "0.15.11"), ctx, sync, reports.sink(),
              gameDir, settings());
  const std::string message =
      "failed to get manifest: rpc error: code = Unavailable desc = pack is gone";
  EXPECT_EQ(reports.kinds(), (std::vector<std::string>{"V", "E: " + message}));
  EXPECT_TRUE(log.Contains("error: Launcher failed: " + message)) << log.All();
}

TEST_F(Prepare, VanillaFetchesOnceAndReportsInOrder) {
  WriteFile(gameDir / "mods/own.jar", "the player's");
  Reports first;
  FullPrepare(selected(loader::LoaderKind::Vanilla, "1.20.1"), ctx, sync, first.sink(), gameDir,
              settings());
  auto kinds = first.kinds();
  // One V, at least one P and one C. This also keeps the size() - 2 below from wrapping around.
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), "V");
  EXPECT_EQ(kinds.back(), "C");
  // Covers everything between the first and last report: with five reports, indexes 1 to 3.
  for (std::size_t i = 1; i + 1 < kinds.size(); ++i) ASSERT_EQ(kinds[i], "P") << i;
  // The report just before Completed is the last Progress. It is read without the lock because
  // FullPrepare has already returned.
  const auto last = std::get<net::Progress>(first.all[first.all.size() - 2]);
  EXPECT_EQ(last.DownloadedBytes, last.TotalBytes) << "every file arrived";
  // Each fetched file gives its own Progress, so the reports must outnumber the asset objects.
  EXPECT_GT(kinds.size(), host_->AssetObjects());
  EXPECT_EQ(sync->manifest.Calls(), 0);
  EXPECT_TRUE(fs::exists(gameDir / "mods/own.jar")) << "a vanilla modpack's mods are not touched";
  EXPECT_TRUE(fs::exists(cache.GameRoot() + "/versions/1.20.1/natives"));

  Reports second;
  FullPrepare(selected(loader::LoaderKind::Vanilla, "1.20.1"), ctx, sync, second.sink(), gameDir,
              settings());
  // Everything is in the cache by now, so no file is fetched and no Progress appears.
  EXPECT_EQ(second.kinds(), (std::vector<std::string>{"V", "C"}));
}

TEST_F(Prepare, AFileThatCannotBeWrittenEndsInAnErrorNamingIt) {
  // Fills the cache first, so that the object removed below is the only file the next run needs.
  Reports warmup;
  FullPrepare(selected(loader::LoaderKind::Vanilla, "1.20.1"), ctx, sync, warmup.sink(), gameDir,
              settings());
  ASSERT_EQ(warmup.kinds().back(), "C");

  // Make one asset object unwritable: a folder stands in its place.
  std::string victim;
  for (const auto& e : fs::recursive_directory_iterator(cache.GameRoot() + "/assets/objects")) {
    if (e.is_regular_file()) {
      victim = e.path().string();
      break;
    }
  }
  ASSERT_FALSE(victim.empty());
  fs::remove(victim);
  // The inner folder keeps the obstacle non-empty, so a plain remove cannot clear it out of the
  // way.
  fs::create_directories(fs::path(victim) / "blocker");

  Reports failed;
  FullPrepare(selected(loader::LoaderKind::Vanilla, "1.20.1"), ctx, sync, failed.sink(), gameDir,
              settings());
  // The error names the file relative to the game root with forward slashes, so the expected text
  // is built the same way.
  const auto rel = fs::path(victim).lexically_relative(cache.GameRoot()).generic_string();
  EXPECT_EQ(failed.kinds(), (std::vector<std::string>{"V", "E: unable to download " + rel}));

  fs::remove_all(victim);
  Reports retried;
  FullPrepare(selected(loader::LoaderKind::Vanilla, "1.20.1"), ctx, sync, retried.sink(), gameDir,
              settings());
  // Exactly one P: the files that were already good are not fetched again after the failed run.
  EXPECT_EQ(retried.kinds(), (std::vector<std::string>{"V", "P", "C"}));
  EXPECT_TRUE(fs::is_regular_file(victim));
}

// Only a preparation that hosts alone failed may offer the installed files.
TEST(OnlyHostsFailed, NetworkTimeOutsAndFailingHostsButNeverADigest) {
  // Builds the error of a whole download, with one failed file per given cause attached as
  // DownloadFailures.
  const auto run = [](std::vector<Error> errors) {
    net::DownloadFailures failures;
    for (auto& e : errors) failures.Files.push_back({"http://host/a.jar", "a.jar", e});
    return Error("files have not been downloaded").With(std::move(failures));
  };
  const Error refused = Error("Connection refused").With(net::ConnectionFailed{});
  const Error slow = Error("context deadline exceeded").With(DeadlineExceeded{});
  const Error busy = net::ErrHttpCode{503, "busy"}.AsError();
  const Error gone = net::ErrHttpCode{404, "gone"}.AsError();
  // The mismatch sits beneath a wrapping message about attempts, so it has to be found through the
  // chain and not on the outermost error.
  const Error damaged = Wrap(Error("sha1 doesn't match").With(net::DigestMismatch{}),
                             "3 attempts failed: sha1 doesn't match");
  // Every failed file must be the fault of its host: refused, slow and 503 together give true,
  // while a single 404 or digest mismatch among them gives false. A digest mismatch also decides
  // when it shares one error chain with a 503. An answer such as 404 or NOT_FOUND means the host
  // is up, so it does not count as a host failure.
  const struct {
    const char* name;
    Error error;
    bool hostsOnly;
  } cases[] = {
      {"the manifest host answers 503", Wrap(busy, "invalid mc instance: {}", busy), true},
      {"the sync service is down", sync::StatusError(grpc::StatusCode::UNAVAILABLE, "down"), true},
      {"files refused, timed out and failing", run({refused, slow, busy}), true},
      {"a file the host does not have", run({busy, gone}), false},
      {"a file that failed its digest", run({refused, damaged}), false},
      {"a digest failure after a failing host",
       Wrap(busy, "then: {}", busy).With(net::DigestMismatch{}), false},
      {"the sync service refuses", sync::StatusError(grpc::StatusCode::NOT_FOUND, "no"), false},
      {"a file that cannot be written", Error("open a.jar: Is a directory"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(OnlyHostsFailed(c.error), c.hostsOnly) << c.name;
}

}  // namespace
}  // namespace orvane::game
