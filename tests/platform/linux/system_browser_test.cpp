// Addresses reach the desktop's opener: a stand-in xdg-open first on PATH
// records each one it is handed, as the desktop's own would get it.
#include "platform/system_browser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.hpp"
#include "platform/system_error.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Puts a recording script in front of the real PATH for each test. The script appends to one file,
// so a test that opens several addresses sees them all in order.
class StandInOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    // printf repeats its format for each argument, so an address split in two would leave two
    // lines ending in "|".
    test::WriteFile(dir / "bin/xdg-open",
                    "#!/bin/sh\nprintf '%s|\\n' \"$@\" >> '" + opened.string() + "'\n");
    fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
    SetEnvironmentValue("PATH", (dir / "bin").string() + ":" + path);
  }
  void TearDown() override { SetEnvironmentValue("PATH", path); }

  // What the stand-in was handed, once it holds `expected`.
  std::string openedOnce(const std::string& expected) {
    // The opener may still be running when the call returns, hence the wait. If the text never
    // matches, what was recorded is returned, so the caller's comparison shows the difference.
    test::Eventually([&] { return fs::exists(opened) && test::ReadFile(opened) == expected; });
    return fs::exists(opened) ? test::ReadFile(opened) : "";
  }

  // Must stay ahead of opened, which is built from it; members are initialized in the order they
  // are declared.
  test::TempDir dir;
  fs::path opened = dir / "opened";
  // Read before SetUp changes PATH. A std::string must not be made from null, so an unset PATH
  // becomes "".
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
};

TEST_F(StandInOpener, WebAddressesAndTheLaunchersFilesReachItWhole) {
  // The ampersand, quotes, space and semicolon would each be acted on if the address passed
  // through a shell unquoted.
  const std::string address = "https://example.org/news?a=1&b='two words';x";
  ASSERT_TRUE(OpenInSystemBrowser(address));
  EXPECT_EQ(openedOnce(address + "|\n"), address + "|\n") << "one argument, as given";

  const std::string log = "file:///home/player/.cache/OrvaneLauncher/launcher.log";
  ASSERT_TRUE(OpenLauncherFile(log));
  EXPECT_EQ(openedOnce(address + "|\n" + log + "|\n"), address + "|\n" + log + "|\n");

  EXPECT_FALSE(OpenInSystemBrowser(log)) << "a file is not the browser's";
}

TEST_F(StandInOpener, NoOpenerIsAFailureWithTheSystemsCode) {
  SetEnvironmentValue("PATH", (dir / "nothing-here").string());
  auto missing = OpenInSystemBrowser("http://127.0.0.1:1/");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is<SystemCode>()) << missing.error().Message();
  EXPECT_FALSE(fs::exists(opened));
}

}  // namespace
}  // namespace orvane::platform
