/*
 * Checks the steps of setting up Fabric that need neither a network nor Java: reading a version
 * id, placing the installer jar in the game root and loading a loader profile. The functions are
 * called directly, each on its own. The tests that write files use a temporary folder of their
 * own, so no state passes between tests and their order does not matter. Errors are compared in
 * full where the text is fixed and by prefix where a detail follows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "game/meta/fabric.hpp"
#include "support/temp_dir.hpp"

namespace orvane::meta {
namespace {

namespace fs = std::filesystem;

TEST(FabricSetup, ParseId) {
  struct Case {
    const char* id;
    const char* loader;  // nullptr: an error whose text is `error`
    const char* game;
    const char* error;
  };
  const Case cases[] = {
      {"fabric-loader-0.15.11-1.20.1", "0.15.11", "1.20.1", nullptr},
      {"fabric-loader-0.015.11-1.20.01", "0.15.11", "1.20.1", nullptr},
      {"fabric-loader-0.14.19-1.19.4-extra", "0.14.19", "1.19.4", nullptr},
      {"fabric-loader-0.15.11-1.20", nullptr, nullptr, "unexpected EOF"},
      {"fabric-loader-0.15.11-1.20-x", nullptr, nullptr, "input does not match format"},
      {"fabric-loader-0.15.x-1.20.1", nullptr, nullptr, "expected integer"},
      {"forge-0.15.11-1.20.1", nullptr, nullptr, "input does not match format"},
      {"", nullptr, nullptr, "unexpected EOF"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseFabricId(c.id);
    if (c.loader != nullptr) {
      ASSERT_TRUE(parsed) << c.id << ": " << parsed.error().Message();
      EXPECT_EQ(std::get<0>(*parsed), c.loader) << c.id;
      EXPECT_EQ(std::get<1>(*parsed), c.game) << c.id;
    } else {
      ASSERT_FALSE(parsed) << c.id;
      EXPECT_EQ(parsed.error().Message(), c.error) << c.id;
    }
  }
}

TEST(FabricSetup, ExtractInstallerKeepsItsOwnFileAndReplacesAnyOther) {
  test::TempDir root;
  const auto jar = root / "fabric-installer.jar";
  ASSERT_TRUE(ExtractFabricInstaller(root.Path().string(), "JAR-ONE"));
  EXPECT_EQ(test::ReadFile(jar), "JAR-ONE");
  const auto written = fs::last_write_time(jar);
  // Moving the time back an hour makes a rewrite visible, since writing would set it to the
  // present. Two quick writes could otherwise carry the same time.
  fs::last_write_time(jar, written - std::chrono::hours(1));
  ASSERT_TRUE(ExtractFabricInstaller(root.Path().string(), "JAR-ONE"));
  EXPECT_EQ(fs::last_write_time(jar), written - std::chrono::hours(1)) << "the same file is kept";
  ASSERT_TRUE(ExtractFabricInstaller(root.Path().string(), "JAR-TWO"));
  EXPECT_EQ(test::ReadFile(jar), "JAR-TWO") << "an older launcher's installer is replaced";
  // The file exists but holds only the start of the jar, so checking for its presence would not be
  // enough; the contents decide.
  test::WriteFile(jar, "JAR");
  ASSERT_TRUE(ExtractFabricInstaller(root.Path().string(), "JAR-TWO"));
  EXPECT_EQ(test::ReadFile(jar), "JAR-TWO") << "a cut-short installer is replaced";
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root.Path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

// A folder under the jar's name blocks the write whatever rights the tests run with, which a
// read-only file would not do for an administrator.
TEST(FabricSetup, ExtractInstallerFailsOnAFolder) {
  test::TempDir root;
  fs::create_directory(root / "fabric-installer.jar");
  auto r = ExtractFabricInstaller(root.Path().string(), "JAR");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Message().starts_with("unable to crate fabric installer: "))
      << r.error().Message();
}

TEST(FabricSetup, LoadFabricMetaJSON) {
  test::TempDir dir;
  auto missing = LoadFabricProfile((dir / "none.json").string());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("can't open fabric meta: "))
      << missing.error().Message();

  test::WriteFile(dir / "bad.json", "{not json");
  auto bad = LoadFabricProfile((dir / "bad.json").string());
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Message().starts_with("unable to decode fabric meta: "))
      << bad.error().Message();

  // A published profile, read to show that the base version and the complete library list come
  // through.
  auto real = LoadFabricProfile(std::string(ORVANE_FIXTURES_DIR) +
                                "/fabric/fabric-loader-0.14.19-1.19.4.json");
  ASSERT_TRUE(real) << real.error().Message();
  EXPECT_EQ(real->InheritsFrom, "1.19.4");
  EXPECT_EQ(real->Libraries.size(), 11u);
}

}  // namespace
}  // namespace orvane::meta
