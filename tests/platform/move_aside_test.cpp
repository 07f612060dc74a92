/*
 * Moves the same file aside three times and checks that each copy gets its own name and keeps its
 * content, then that a missing file gives an error.
 */
#include "platform/move_aside.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

TEST(MoveAside, TakesTheNextFreeNameAndNeverReplacesAnEarlierCopy) {
  test::TempDir dir;
  const auto file = dir / "sess.json";
  const char* expected[] = {"sess.json.bad", "sess.json.bad.1", "sess.json.bad.2"};
  for (int i = 0; i < 3; ++i) {
    test::WriteFile(file, "copy " + std::to_string(i));
    auto aside = MoveAside(file, ".bad");
    ASSERT_TRUE(aside) << aside.error().Message();
    EXPECT_EQ(*aside, dir / expected[i]);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // Read only after all three moves: had a later one replaced "sess.json.bad", it would no longer
  // hold "copy 0".
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(test::ReadFile(dir / expected[i]), "copy " + std::to_string(i));

  auto missing = MoveAside(dir / "absent", ".bad");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("unable to move " + (dir / "absent").string() +
                                                    " aside: "))
      << missing.error().Message();
}

}  // namespace
}  // namespace orvane::platform
