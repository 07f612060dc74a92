// The one loader table: each kind's version id and manifest rule, and the
// refusal of a kind this launcher does not have.
#include <gtest/gtest.h>

#include "game/loader/loaders.hpp"
#include "game/server.hpp"

namespace orvane::loader {
namespace {

TEST(Loaders, EachKindNamesItsVersion) {
  struct Case {
    LoaderKind kind;
    const char* minecraft;
    const char* loader;
    const char* id;
    bool manifest;
  } cases[] = {
      {LoaderKind::Vanilla, "1.20.1", "", "1.20.1", false},
      {LoaderKind::Fabric, "1.20.1", "0.15.11", "fabric-loader-0.15.11-1.20.1", true},
      {LoaderKind::Forge, "1.20.1", "47.3.0", "forge-1.20.1-47.3.0", true},
      // A Forge version that already carries the game's is not doubled.
      {LoaderKind::Forge, "1.20.1", "1.20.1-47.3.0", "forge-1.20.1-47.3.0", true},
      {LoaderKind::Forge, "1.12.2", "14.23.5.2860", "forge-1.12.2-14.23.5.2860", true},
      {LoaderKind::NeoForge, "1.21.1", "21.1.77", "neoforge-1.21.1-21.1.77", true},
  };
  for (const auto& c : cases) {
    auto loader = FindLoader(c.kind);
    ASSERT_TRUE(loader) << c.id;
    EXPECT_EQ((*loader)->versionId(c.minecraft, c.loader), c.id);
    EXPECT_EQ((*loader)->hasManifest, c.manifest) << c.id;

    game::ModpackInfo modpack;
    modpack.Kind = c.kind;
    modpack.Versions = {c.minecraft, "1.0.0", c.loader};
    EXPECT_EQ(modpack.LauncherID(), c.id);
  }
}

TEST(Loaders, AnUnknownKindIsRefusedWithItsNumber) {
  auto unknown = FindLoader(static_cast<LoaderKind>(7));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Message(), "unknown launcher kind: 7");
  game::ModpackInfo modpack;
  modpack.Kind = static_cast<LoaderKind>(7);
  EXPECT_EQ(modpack.LauncherID(), "<unknown>");
}

}  // namespace
}  // namespace orvane::loader
