/*
 * Checks that a modpack id becomes one folder directly under instances, and that ids able to name
 * another place are refused with an error quoting them.
 */
#include "game/game_folder.hpp"

#include <gtest/gtest.h>

namespace orvane::game {
namespace {

TEST(GameFolder, AlwaysInsideTheInstancesFolder) {
  EXPECT_EQ(GameFolder("/cache/OrvaneLauncher", "abc")->generic_string(),
            "/cache/OrvaneLauncher/instances/abc");
  // The backslash and drive forms are in the list because Windows reads them as paths.
  for (const char* id : {"/tmp/x", "../x", "a/b", "", ".", "..", "a\\b", "C:x"}) {
    auto refused = GameFolder("/cache/OrvaneLauncher", id);
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(
        refused.error().Message(),
        fmt::format("unable to find the game folder of modpack {:?}: not a plain folder name", id));
  }
}

}  // namespace
}  // namespace orvane::game
