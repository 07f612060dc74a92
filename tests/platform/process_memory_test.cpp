// The process's peak resident memory, which the body-limit tests compare
// before and after a huge request: it must see memory the process touches.
#include "platform/process_memory.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/resident_memory.hpp"

namespace orvane::platform {
namespace {

TEST(ProcessMemory, PeakGrowsWithMemoryTouchedAndNeverShrinks) {
  if (!test::kResidentMemoryIsMeaningful) GTEST_SKIP() << "resident memory is not meaningful";
  const std::int64_t before = PeakResidentMemoryKiB();
  EXPECT_GT(before, 0);
  constexpr std::size_t kSize = 64u << 20;
  {
    auto block = std::make_unique<char[]>(kSize);
    // Every page written (through volatile, so no write is left out), so it is
    // resident and not only reserved.
    volatile char* pages = block.get();
    for (std::size_t at = 0; at < kSize; at += 4096) pages[at] = static_cast<char>(at);
    EXPECT_GE(PeakResidentMemoryKiB() - before, 48 * 1024);
  }
  EXPECT_GE(PeakResidentMemoryKiB() - before, 48 * 1024) << "a peak stays after the memory goes";
}

}  // namespace
}  // namespace orvane::platform
