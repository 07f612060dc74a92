/*
 * Checks that a lock file admits several shared holders or a single exclusive one. The test takes
 * one file through both states, and a holder leaves by resetting the optional that owns its lock.
 */
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

using Kind = FileLock::Kind;

TEST(FileLock, SharedHoldersKeepOutAnExclusiveOneUntilTheyAllGo) {
  test::TempDir dir;
  const auto file = dir / "runtime.lock";
  auto held = FileLock::Hold(file, Kind::Shared);
  ASSERT_TRUE(held) << held.error().Message();
  std::optional<FileLock> first = std::move(*held);
  auto second = FileLock::TryHold(file, Kind::Shared);
  ASSERT_TRUE(second && *second) << "shared locks are shared";
  // The exclusive try comes before each reset, so it is refused with two holders and again with
  // one.
  for (auto* leaving : {&first, &*second}) {
    auto excluded = FileLock::TryHold(file, Kind::Exclusive);
    // Being kept out is a successful result with an empty optional, unlike the missing folder
    // below, which is an error.
    ASSERT_TRUE(excluded);
    EXPECT_FALSE(*excluded) << "a shared holder is left";
    leaving->reset();
  }
  auto alone = FileLock::TryHold(file, Kind::Exclusive);
  ASSERT_TRUE(alone && *alone) << "every holder has gone";
  auto keptOut = FileLock::TryHold(file, Kind::Shared);
  ASSERT_TRUE(keptOut);
  EXPECT_FALSE(*keptOut) << "an exclusive lock is held alone";

  auto noFolder = FileLock::Hold(dir / "missing/runtime.lock", Kind::Shared);
  ASSERT_FALSE(noFolder);
  EXPECT_TRUE(noFolder.error().Message().starts_with("open ")) << noFolder.error().Message();
}

}  // namespace
}  // namespace orvane::platform
