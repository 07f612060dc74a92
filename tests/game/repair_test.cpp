// A damaged install is put right by the next preparation: an asset object, a
// library and the client jar, each changed by one byte at the same size,
// truncated, deleted, changed with its modification time set back, or
// replaced by another file of the same size, against the demo world's game
// services. The verification index must not hide any of these.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "game/game_host.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;

enum class Damage { ByteChanged, Truncated, Deleted, ChangedTimeSetBack, ReplacedSameSize };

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

TEST(Repair, EveryDamagedFileIsFetchedAgain) {
  auto options = devworld::DefaultGameHostOptions();
  options.metaPort = options.fabricPort = options.staticPort = 0;
  auto host = devworld::GameHost::Start(options);
  ASSERT_TRUE(host) << host.error().Message();
  meta::test::ScopedCacheDir cache;
  GameSettings settings;
  settings.meta = (*host)->Settings();
  settings.meta.appFolder = meta::test::kAppFolder;
  ModpackInfo modpack;
  modpack.Id = "pack";
  modpack.Kind = Vanilla;
  modpack.Versions.Minecraft = "1.20.1";
  Server server;
  server.Current = ServerInfo{modpack, "", {}, {}};
  const fs::path gameDir = cache.Path() / "OrvaneLauncher/instances/pack";
  const auto prepare = [&] {
    auto outcome = std::make_unique<Outcome>();
    FullPrepare(server, Context::Background(), nullptr, outcome->sink(), gameDir, settings);
    return outcome;
  };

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
}

}  // namespace
}  // namespace orvane::game
