// Two real launchers' worth of processes (the probe program claiming the
// place): the second asks the first to show itself and ends. On Windows the
// place is a named mutex and a pipe; Wine keeps both in its server as
// Windows keeps them in the kernel, but it cannot show that another user's
// session is kept apart.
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

bool waitForFile(const fs::path& file, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

Result<int> claim(const fs::path& place, const fs::path& out, const fs::path& release) {
  return RunProcess({.program = kProbe,
                     .arguments = {"instance", place.string(), out.string(), release.string()}});
}

TEST(SingleInstance, SecondProcessAsksTheFirstToShowItsWindow) {
  test::TempDir dir;
  const fs::path place = dir / "place";
  Result<int> firstRan = 0;
  std::jthread first([&] { firstRan = claim(place, dir / "first", dir / "release"); });
  // Lets the first end before it is waited for, however the test ends.
  struct Release {
    fs::path file;
    ~Release() { test::WriteFile(file, ""); }
  } release{dir / "release"};
  ASSERT_TRUE(waitForFile(dir / "first", 30s));
  EXPECT_EQ(test::ReadFile(dir / "first"), "first");

  EXPECT_EQ(claim(place, dir / "second", dir / "release").value(), 0);
  EXPECT_EQ(test::ReadFile(dir / "second"), "second");
  EXPECT_TRUE(waitForFile(dir / "first.shown", 10s)) << "the first was asked to show itself";

  // Another place is another launcher's (released at once).
  test::WriteFile(dir / "release-other", "");
  EXPECT_EQ(claim(dir / "elsewhere", dir / "other", dir / "release-other").value(), 0);

  test::WriteFile(dir / "release", "");
  first.join();
  EXPECT_EQ(firstRan.value(), 0);
  EXPECT_EQ(test::ReadFile(dir / "other"), "first");

  // The first has ended: the next start takes the place.
  test::WriteFile(dir / "release-again", "");
  EXPECT_EQ(claim(place, dir / "again", dir / "release-again").value(), 0);
  EXPECT_EQ(test::ReadFile(dir / "again"), "first");
}

}  // namespace
}  // namespace orvane::platform
