// The settings panel's file: what it keeps, what it refuses and how it
// survives damage.
#include "app/player_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/traits.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::app {
namespace {

using Json = nlohmann::json;

// The memory the tests pretend this computer has, so the upper bound does not depend on the
// machine running them.
constexpr std::int64_t kMachineMB = 8192;

// The temporary stream is closed at the end of the statement, so the text is on disk before a
// SettingsFile reads it. Binary mode keeps the bytes as given.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, ChoicesSurviveARestartAndReachTheGame) {
  test::TempDir dir;
  const auto path = dir / "settings.json";
  {
    // The block ends this object's life, so the read further down can only get its values from the
    // disk.
    SettingsFile file(path, kMachineMB);
    EXPECT_EQ(file.Get(), PlayerSettings{}) << "no file yet: the defaults";
    // Stored before the panel's choices are replaced: the JSON below has no modpack, and the
    // stored one must survive that.
    ASSERT_TRUE(file.RememberModpack("pack-1"));
    auto saved = file.Replace(Json{{"language", "ru"},
                                   {"memoryMB", 2048},
                                   {"windowWidth", 1600},
                                   {"windowHeight", 900},
                                   {"joinServer", false}});
    ASSERT_TRUE(saved) << saved.error().Message();
  }
  // Owner-only, where permission bits tell who may read (POSIX).
  if (orvane::platform::PlatformTraits::Current().permissionBitsShowReaders) {
    const auto perms = std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
    EXPECT_EQ(static_cast<unsigned>(perms), 0600u);
  }

  const PlayerSettings read = SettingsFile(path, kMachineMB).Get();
  EXPECT_EQ(read.language, "ru");
  EXPECT_EQ(read.lastModpack, "pack-1") << "saving the panel keeps the last modpack";
  game::GameSettings game;
  read.ApplyTo(game, kMachineMB);
  EXPECT_EQ(game.memoryMB, 2048);
  EXPECT_EQ(game.windowSize, (game::WindowSize{1600, 900}));
  EXPECT_FALSE(game.joinServer);
}

TEST(SettingsFile, RefusedChoicesChangeNothing) {
  // Mostly one broken rule per row: memory under 1024 MB or one over the machine's 8192, a
  // fraction, a string, an unknown language, a width without its height, a window too small, a
  // number for a boolean, and an array for the object.
  const Json refused[] = {
      {{"memoryMB", 512}},        {{"memoryMB", kMachineMB + 1}},
      {{"memoryMB", 2147483647}}, {{"memoryMB", 2048.5}},
      {{"memoryMB", "2048"}},     {{"language", "de"}},
      {{"windowWidth", 800}},     {{"windowWidth", 100}, {"windowHeight", 100}},
      {{"joinServer", 1}},        Json::array(),
  };
  test::TempDir dir;
  // One object serves all rows, so a value that slipped in from a refused row would show in the
  // next check too.
  SettingsFile file(dir / "settings.json", kMachineMB);
  for (const auto& value : refused) {
    EXPECT_FALSE(file.Replace(value)) << value.dump();
    EXPECT_EQ(file.Get(), PlayerSettings{}) << value.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
  EXPECT_TRUE(file.Replace(Json{{"memoryMB", kMachineMB}})) << "the whole machine is allowed";
}

TEST(SettingsFile, MemoryRefusalsSayWhichBoundWasCrossed) {
  test::TempDir dir;
  SettingsFile file(dir / "settings.json", kMachineMB);
  auto above = file.Replace(Json{{"memoryMB", 2147483647}});
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error().Message(),
            "memoryMB: 2147483647 MB is more than this computer's 8192 MB");
  auto below = file.Replace(Json{{"memoryMB", 512}});
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().Message(), "memoryMB: 512 MB is less than the 1024 MB the game needs");
}

TEST(SettingsFile, DamagedFileGivesTheDefaultsWithALogLine) {
  // Four kinds of damage: JSON cut off midway, JSON that is not an object, a value of the wrong
  // type and a language that is not known.
  const std::string damaged[] = {"{\"memoryMB\": 20", "[1, 2]", R"({"memoryMB": "lots"})",
                                 R"({"language": "xx"})"};
  for (const auto& text : damaged) {
    test::TempDir dir;
    writeFile(dir / "settings.json", text);
    // Capturing starts before the SettingsFile is made, so a line logged during construction is
    // caught as well.
    test::LogCapture log;
    SettingsFile file(dir / "settings.json", kMachineMB);
    EXPECT_EQ(file.Get(), PlayerSettings{}) << text;
    EXPECT_TRUE(log.Contains("is damaged")) << text << log.All();
    ASSERT_TRUE(file.Replace(Json{{"memoryMB", 3000}})) << "a damaged file is replaced";
    EXPECT_EQ(SettingsFile(dir / "settings.json", kMachineMB).Get().memoryMB, 3000);
  }
}

// A file from a machine with more memory (or edited by hand) keeps its value,
// but the game never gets more than this machine has.
TEST(SettingsFile, MemoryAboveTheMachinesIsKeptButNeverReachesTheGame) {
  for (const int stored : {16384, 2147483647}) {
    test::TempDir dir;
    // Doubled braces are literal ones to fmt: 16384 gives {"memoryMB": 16384, "lastModpack": "p"}.
    writeFile(dir / "settings.json",
              fmt::format(R"({{"memoryMB": {}, "lastModpack": "p"}})", stored));
    SettingsFile file(dir / "settings.json", kMachineMB);
    EXPECT_EQ(file.Get().memoryMB, stored);
    EXPECT_EQ(file.Get().lastModpack, "p");
    game::GameSettings game;
    file.ApplyTo(game);
    // The bound is applied on the way to the game only: 16384 stays in the file's settings, and
    // the game gets 8192.
    EXPECT_EQ(game.memoryMB, kMachineMB) << stored;
  }
  test::TempDir dir;
  game::GameSettings game;
  // No file exists in this folder, so the default memory is what meets the 2048 MB bound.
  SettingsFile(dir / "settings.json", 2048).ApplyTo(game);
  EXPECT_EQ(game.memoryMB, 2048) << "the default is bounded too";
}

}  // namespace
}  // namespace orvane::app
