#include "game/kept_modpack_list.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

using orvane::test::LogCapture;
using orvane::test::TempDir;
using orvane::test::WriteFile;

TEST(KeptModpackList, KeepsWhatThePageAndTheGameNeed) {
  TempDir dir;
  EXPECT_FALSE(ReadKeptModpackList(dir.Path())) << "nothing kept yet";

  ModpackInfo meadow;
  meadow.Id = "meadow";
  meadow.Logo = "data:image/png;base64,AA==";
  meadow.Name = "Meadow";
  meadow.Description = "About meadow";
  meadow.Versions = {"1.20.1", "0.3.0", "0.15.11"};
  meadow.Kind = loader::LoaderKind::Fabric;
  meadow.Server = ServerAddress{"play.example.org", 25565};
  ModpackInfo bare;
  bare.Id = "bare";
  // Into a cache folder the player removed while the launcher ran.
  const auto cacheDir = dir / "cache";
  ASSERT_TRUE(KeepModpackList(cacheDir, {{meadow, bare}, 1700000000}));

  const auto kept = ReadKeptModpackList(cacheDir);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->FetchedAt, 1700000000);
  EXPECT_EQ(kept->Modpacks, (std::vector<ModpackInfo>{meadow, bare}));
}

TEST(KeptModpackList, DamagedFilesAndUnsafeEntriesAreNotTrusted) {
  // Each pair is a file's text and a piece of the log line it must cause. An entry with no id at
  // all costs the whole list, unlike the unsafe entries further down.
  const std::pair<const char*, const char*> damaged[] = {
      {"{\"fetched_at\": 1, \"modpacks\": [", "kept modpack list"},
      {"{\"modpacks\": []}", "\"fetched_at\" is missing"},
      {"{\"fetched_at\": 1, \"modpacks\": [{\"name\": \"x\"}]}", "\"id\" is missing"},
  };
  for (const auto& [text, logged] : damaged) {
    TempDir dir;
    WriteFile(dir / "modpacks.json", text);
    LogCapture logs;
    EXPECT_FALSE(ReadKeptModpackList(dir.Path())) << text;
    EXPECT_TRUE(logs.Contains(logged)) << logs.All();
  }

  TempDir dir;
  // Two of the three entries must go: one id climbs out of its folder, and port 99999 is above
  // 65535, the highest there is.
  WriteFile(dir / "modpacks.json", R"({"fetched_at": 5, "modpacks": [
      {"id": "../escape"}, {"id": "ok", "server": "host:99999"}, {"id": "fine"}]})");
  LogCapture logs;
  const auto kept = ReadKeptModpackList(dir.Path());
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->Modpacks.size(), 1u);
  EXPECT_EQ(kept->Modpacks[0].Id, "fine");
  EXPECT_TRUE(logs.Contains("kept modpack \"../escape\" ignored")) << logs.All();
  EXPECT_TRUE(logs.Contains("kept modpack \"ok\" ignored")) << logs.All();
}

}  // namespace
}  // namespace orvane::game
