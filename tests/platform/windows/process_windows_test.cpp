// What the Windows side of starting a process adds, with the probe program as
// a real child. Wine gives every process SystemRoot itself, so it cannot show
// that one is added to an environment without.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.hpp"
#include "platform/text_encoding.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProbe = PathFromUtf8(ORVANE_PLATFORM_PROBE);

// The probe starts a child of its own that holds a file open (without letting
// it be removed), then ends at once without waiting for it: the child goes on,
// as a game goes on when the launcher that started it ends. Wine cannot show
// how Windows treats a launcher that itself runs inside a job.
TEST(WindowsProcess, AChildOutlivesTheProcessThatStartedIt) {
  test::TempDir dir;
  test::WriteFile(dir / "held", "x");
  auto ran = RunProcess({.program = kProbe,
                         .arguments = {"start-and-end", (dir / "held").string(),
                                       (dir / "ready").string(), (dir / "release").string()},
                         .environment = CurrentEnvironment()});
  ASSERT_EQ(ran.value(), 7);
  ASSERT_EQ(test::ReadFile(dir / "ready"), "held");
  std::error_code ec;
  EXPECT_FALSE(fs::remove(dir / "held", ec)) << "the child ended with its parent";
  test::WriteFile(dir / "release", "");
  bool removed = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !removed && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms))
    removed = fs::remove(dir / "held", ec);
  EXPECT_TRUE(removed) << "the child never let the file go once released";
}

}  // namespace
}  // namespace orvane::platform
