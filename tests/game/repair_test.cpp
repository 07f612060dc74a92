// A damaged install is put right by the next preparation: an asset object, a
// library, the client jar and a file of the Java runtime, each changed by one
// byte at the same size, truncated, deleted, changed with its modification
// time set back, or replaced by another file of the same size (the runtime's
// java program also losing its executable bit), against the demo world's game
// services. The verification index must not hide any of these. A runtime
// unpacked from the community's archive is put right when every file is
// verified. A large file cut off mid-fetch is completed from where it stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "game/game_host.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/unpacked_record.hpp"
#include "game_fixture.hpp"
#include "platform/process.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using devworld::HttpFault;
using orvane::test::ReadFile;

enum class Damage {
  ByteChanged,
  Truncated,
  Deleted,
  ChangedTimeSetBack,
  ReplacedSameSize,
  NotExecutable
};

// A program that has just ended can keep its executable busy for a moment
// after its parent has waited for it (Linux refuses writes while anything
// still maps it): damage in place only once the file can be opened for writing.
void waitUntilWritable(const fs::path& file) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).is_open() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
}

void flipMiddleByte(const fs::path& file) {
  const auto size = fs::file_size(file);
  ASSERT_GT(size, 0u) << file;
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  const auto middle = static_cast<std::streamoff>(size / 2);
  f.seekg(middle);
  const char byte = static_cast<char>(f.get());
  f.seekp(middle);
  f.put(static_cast<char>(byte ^ 0x5a));
  ASSERT_TRUE(f.good()) << file;
}

void damage(const fs::path& file, Damage how) {
  if (fs::exists(file)) waitUntilWritable(file);
  switch (how) {
    case Damage::ByteChanged:
      flipMiddleByte(file);
      break;
    case Damage::ChangedTimeSetBack: {
      const auto time = fs::last_write_time(file);
      flipMiddleByte(file);
      fs::last_write_time(file, time);
      break;
    }
    case Damage::ReplacedSameSize: {
      const fs::path other = file.string() + ".other";
      orvane::test::WriteFile(other, std::string(fs::file_size(file), '\x5a'));
      fs::last_write_time(other, fs::last_write_time(file));
      fs::rename(other, file);
      break;
    }
    case Damage::Truncated:
      fs::resize_file(file, fs::file_size(file) / 2);
      break;
    case Damage::Deleted:
      fs::remove(file);
      break;
    case Damage::NotExecutable:
      fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::remove);
      break;
  }
}

struct Outcome {
  std::mutex mu;
  std::size_t fetched = 0;
  bool completed = false;
  std::string error;

  PrepareSink sink() {
    return [this](PrepareReport r) {
      std::lock_guard lock(mu);
      if (std::holds_alternative<net::Progress>(r)) ++fetched;
      if (std::holds_alternative<Completed>(r)) completed = true;
      if (const auto* e = std::get_if<Error>(&r)) error = e->Message();
      return true;
    };
  }
};

// A Vanilla modpack "pack" of `version` served by `meta`.
struct Selection {
  GameSettings settings;
  Server server;
};

Selection selectVanilla(const meta::MetaSettings& meta, const std::string& version) {
  Selection selection;
  selection.settings.meta = meta;
  selection.settings.meta.appFolder = meta::test::kAppFolder;
  ModpackInfo modpack;
  modpack.Id = "pack";
  modpack.Kind = loader::LoaderKind::Vanilla;
  modpack.Versions.Minecraft = version;
  selection.server.Current = ServerInfo{modpack, {}, {}, {}};
  return selection;
}

std::unique_ptr<Outcome> prepareIn(Selection& selection, const fs::path& gameDir) {
  auto outcome = std::make_unique<Outcome>();
  FullPrepare(selection.server, Context::Background(), nullptr, outcome->sink(), gameDir,
              selection.settings);
  return outcome;
}

// One vanilla modpack of `version` prepared again and again in a fresh cache.
class Repair : public meta::test::DemoHostSuite {
 protected:
  void select(const std::string& version) { selection = selectVanilla(host_->Settings(), version); }
  std::unique_ptr<Outcome> prepare() { return prepareIn(selection, gameDir); }
  // 1.20.1 prepared with every file verified, which unpacks its Java 17 from
  // the community's archive into `archiveRuntime`.
  void prepareOnArchiveRuntime() {
    select("1.20.1");
    selection.settings.verifyEveryFile = true;
    auto first = prepare();
    ASSERT_TRUE(first->completed) << first->error;
  }

  meta::test::ScopedCacheDir cache;
  Selection selection;
  const fs::path gameDir = cache.Path() / "OrvaneLauncher/instances/pack";
  const fs::path archiveRuntime = cache.Path() / "OrvaneLauncher/jre/jdk-17.0.3+7-jre";
};

TEST_F(Repair, EveryDamagedFileIsFetchedAgain) {
  select("1.20.1");
  auto first = prepare();
  ASSERT_TRUE(first->completed) << first->error;

  const fs::path root = cache.GameRoot();
  fs::path asset;
  for (const auto& e : fs::recursive_directory_iterator(root / "assets/objects")) {
    if (e.is_regular_file() && e.file_size() > 1) {
      asset = e.path();
      break;
    }
  }
  ASSERT_FALSE(asset.empty());
  const std::vector<fs::path> victims = {
      asset, root / "libraries/com/mojang/logging/1.1.1/logging-1.1.1.jar",
      root / "versions/1.20.1/1.20.1.jar"};
  std::vector<std::string> good;
  for (const auto& file : victims) good.push_back(ReadFile(file));

  const std::pair<Damage, const char*> ways[] = {
      {Damage::ByteChanged, "one byte changed"},
      {Damage::Truncated, "truncated"},
      {Damage::Deleted, "deleted"},
      {Damage::ChangedTimeSetBack, "one byte changed, modification time set back"},
      {Damage::ReplacedSameSize, "replaced by another file of the same size"}};
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(name);
    for (const auto& file : victims) damage(file, how);
    auto again = prepare();
    EXPECT_TRUE(again->completed) << again->error;
    EXPECT_EQ(again->fetched, victims.size()) << "only the damaged files are fetched";
    for (std::size_t i = 0; i < victims.size(); ++i) {
      ASSERT_TRUE(fs::is_regular_file(victims[i])) << victims[i];
      EXPECT_TRUE(ReadFile(victims[i]) == good[i]) << victims[i] << " was not repaired";
    }
  }

  auto clean = prepare();
  EXPECT_TRUE(clean->completed) << clean->error;
  EXPECT_EQ(clean->fetched, 0u) << "a repaired install needs nothing";

  // A native library unpacked from its archive: unpacked again, nothing fetched.
  const fs::path native = root / "versions/1.20.1/natives/libtext2speech.so";
  const std::string whole = ReadFile(native);
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(std::string("native library ") + name);
    damage(native, how);
    auto again = prepare();
    EXPECT_TRUE(again->completed) << again->error;
    EXPECT_EQ(again->fetched, 0u);
    EXPECT_TRUE(fs::is_regular_file(native) && ReadFile(native) == whole) << "not repaired";
  }
}

// A version on Java 21 gets the runtime index's "java-runtime-delta" in its
// own folder, starts from it, and a damaged runtime file is fetched again.
TEST_F(Repair, AJava21VersionRunsFromItsOwnRuntimeAndItIsRepaired) {
  select("1.21.1");
  auto first = prepare();
  ASSERT_TRUE(first->completed) << first->error;
  const fs::path home = cache.Path() / "OrvaneLauncher/runtime/java-runtime-delta";
  const fs::path java = home / "bin/java";
  ASSERT_TRUE(orvane::test::IsExecutable(java)) << java;
  EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher/jre")) << "the archive is for Java 17";

  // The demo game reports the Java it runs on; it opens no window without a display.
  platform::ClearEnvironmentValue("DISPLAY");
  platform::ClearEnvironmentValue("WAYLAND_DISPLAY");
  auto launcher =
      GetLauncher(selection.server, Context::Background(), nullptr, gameDir, selection.settings);
  ASSERT_TRUE(launcher) << launcher.error().Message();
  auto ran = (*launcher)->Run(test::Player());
  ASSERT_TRUE(ran) << ran.error().Message();
  const auto report = nlohmann::json::parse(ReadFile(gameDir / "orvane-demo-report.json"));
  EXPECT_EQ(report["javaHome"], home.string());
  EXPECT_EQ(report["env"]["JAVA_HOME"], home.string());

  const std::string good = ReadFile(java);
  const std::pair<Damage, const char*> ways[] = {{Damage::ByteChanged, "one byte changed"},
                                                 {Damage::Truncated, "truncated"},
                                                 {Damage::Deleted, "deleted"},
                                                 {Damage::NotExecutable, "not executable"}};
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(name);
    damage(java, how);
    auto again = prepare();
    EXPECT_TRUE(again->completed) << again->error;
    EXPECT_EQ(again->fetched, how == Damage::NotExecutable ? 0u : 1u);
    EXPECT_TRUE(ReadFile(java) == good) << "the java program was not repaired";
    EXPECT_TRUE(orvane::test::IsExecutable(java)) << "the java program is not executable";
  }
}

// Java 17 comes from the community's archive. Only a preparation that
// verifies every file ("Repair Java") checks it file by file, and it puts
// back a library changed at its size and one removed.
TEST_F(Repair, VerifyingEveryFileRestoresARuntimeFromTheArchive) {
  ASSERT_NO_FATAL_FAILURE(prepareOnArchiveRuntime());
  const fs::path& home = archiveRuntime;
  const fs::path changed = home / "lib/libjava.so", removed = home / "lib/libzip.so";
  const std::string good = ReadFile(changed);
  damage(changed, Damage::ByteChanged);
  damage(removed, Damage::Deleted);

  selection.settings.verifyEveryFile = false;
  {
    orvane::test::LogCapture log;
    auto normal = prepare();
    EXPECT_TRUE(normal->completed) << normal->error;
    EXPECT_FALSE(ReadFile(changed) == good) << "a normal preparation hashes no runtime file";
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_FALSE(log.Contains("needs repair"));
  }

  selection.settings.verifyEveryFile = true;
  orvane::test::LogCapture log;
  auto repaired = prepare();
  EXPECT_TRUE(repaired->completed) << repaired->error;
  EXPECT_TRUE(ReadFile(changed) == good) << "the changed library was not repaired";
  EXPECT_TRUE(fs::is_regular_file(removed)) << "the removed library was not repaired";
  EXPECT_TRUE(fs::is_regular_file(home / runtime::kUnpackedRecordName));
  EXPECT_TRUE(log.Contains("the Java runtime " + home.string() +
                           " needs repair: lib/libjava.so differs from the archive"))
      << log.All();
  EXPECT_TRUE(log.Contains("the Java runtime " + home.string() + " was unpacked again"));
}

// A runtime an older launcher unpacked has no record: verifying every file
// unpacks it again, though not while a game runs from it.
TEST_F(Repair, ARuntimeWithoutARecordIsUnpackedAgainUnlessInUse) {
  ASSERT_NO_FATAL_FAILURE(prepareOnArchiveRuntime());
  const fs::path& home = archiveRuntime;
  const fs::path record = home / runtime::kUnpackedRecordName;
  ASSERT_TRUE(fs::remove(record));

  {
    auto game = runtime::RuntimeInUse::Hold(home.string() + ".lock");
    ASSERT_TRUE(game) << game.error().Message();
    auto refused = prepare();
    EXPECT_FALSE(refused->completed);
    EXPECT_EQ(refused->error,
              "unable to repair the Java runtime: the Java runtime jdk-17.0.3+7-jre is in use by "
              "a running game; close the game to repair it");
    EXPECT_FALSE(fs::exists(record)) << "nothing is replaced under a running game";
  }

  orvane::test::LogCapture log;
  auto repaired = prepare();
  EXPECT_TRUE(repaired->completed) << repaired->error;
  EXPECT_TRUE(fs::is_regular_file(record));
  EXPECT_TRUE(log.Contains("the Java runtime " + home.string() +
                           " needs repair: it has no record of its files"))
      << log.All();
}

// A large file whose fetch breaks off at four fifths is completed within the
// same preparation by asking the host only for the rest; a host that then
// ignores the range sends the whole file, which is taken instead.
TEST(Resume, ABrokenOffLargeFileIsCompletedByFetchingTheRest) {
  constexpr std::size_t kJarSize = 30 * 1024 * 1024;
  orvane::test::TempDir files;
  std::string jar(kJarSize, '\0');
  for (std::size_t i = 0; i < jar.size(); ++i) jar[i] = static_cast<char>((i * 131) >> 7);
  orvane::test::WriteFile(files / "client.jar", jar);
  const std::string broken = std::to_string(kJarSize / 5 * 4);

  for (const bool hostRanges : {true, false}) {
    SCOPED_TRACE(hostRanges ? "host serves ranges" : "host ignores ranges");
    auto plan = std::make_shared<devworld::FaultPlan>();
    auto options = devworld::DefaultGameHostOptions();
    options.metaPort = options.fabricPort = options.staticPort = 0;
    options.clientJarPath = (files / "client.jar").string();
    options.faults = plan;
    auto host = devworld::GameHost::Start(options);
    ASSERT_TRUE(host) << host.error().Message();
    std::string served;
    for (const auto& [path, file] : (*host)->MetaFiles())
      if (path.ends_with("/client.jar")) served = path;
    ASSERT_FALSE(served.empty());
    plan->Http(served, HttpFault::BreakOff, 1);
    if (!hostRanges) plan->Http(served, HttpFault::NoRanges, 1);

    meta::test::ScopedCacheDir cache;
    orvane::test::LogCapture log;
    auto selection = selectVanilla((*host)->Settings(), "1.20.1");
    auto outcome = prepareIn(selection, cache.Path() / "OrvaneLauncher/instances/pack");
    ASSERT_TRUE(outcome->completed) << outcome->error;
    EXPECT_EQ(plan->Injected(), hostRanges ? 1 : 2);
    const fs::path placed = fs::path(cache.GameRoot()) / "versions/1.20.1/1.20.1.jar";
    EXPECT_TRUE(orvane::test::ReadFile(placed) == jar);
    const std::string range = "206 " + served + " Range: bytes=" + broken + "-";
    EXPECT_EQ(log.Contains(range), hostRanges) << "the host's log shows the range it served";
    EXPECT_FALSE(fs::exists(placed.parent_path() / ".1.20.1.jar.part"));
  }
}

}  // namespace
}  // namespace orvane::game
