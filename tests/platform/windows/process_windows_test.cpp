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
// it be removed), then ends at once without waiting for it: the child must
// end with it, as a game must end with a launcher that is killed. Wine keeps
// job objects in its server as Windows keeps them in the kernel; it cannot
// show Windows' handling of a process that asks to break away from its job.
TEST(WindowsProcess, AChildEndsWithTheProcessThatStartedIt) {
  test::TempDir dir;
  test::WriteFile(dir / "held", "x");
  auto ran = RunProcess({.program = kProbe,
                         .arguments = {"start-and-end", (dir / "held").string(),
                                       (dir / "ready").string(), (dir / "release").string()},
                         .environment = CurrentEnvironment()});
  ASSERT_EQ(ran.value(), 7);
  ASSERT_EQ(test::ReadFile(dir / "ready"), "held");
  bool removed = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !removed && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    std::error_code ec;
    removed = fs::remove(dir / "held", ec);
  }
  test::WriteFile(dir / "release", "");
  EXPECT_TRUE(removed) << "the child still holds the file";
}

}  // namespace
}  // namespace orvane::platform
