#include "platform/app_window_browser.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

class AppWindowBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before PATH is replaced, since setenv may invalidate the pointer that getenv
    // returned.
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    ::setenv("PATH", ((folder_ / "empty").string() + ":" + folder_.Path().string()).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

  std::filesystem::path program(const std::string& name, mode_t mode = 0755) {
    const auto path = folder_ / name;
    test::WriteFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), mode);
    return path;
  }

  test::TempDir folder_;
  std::string oldPath_;
};

TEST_F(AppWindowBrowserTest, TheFirstRunnableChromiumOnPathIsChosen) {
  program("google-chrome");
  EXPECT_EQ(FindAppWindowBrowser(""), folder_ / "google-chrome");
  const auto preferred = program("chromium-browser");
  // Both programs sit in the same folder, so the choice follows the order of preferred names and
  // not which file was made first.
  EXPECT_EQ(FindAppWindowBrowser(""), preferred);
  // A file that cannot run, or a folder, is no browser.
  program("chromium", 0644);
  // Folders usually carry execute bits, so a check of those bits alone would accept this one.
  std::filesystem::create_directories(folder_ / "empty/chromium");
  EXPECT_EQ(FindAppWindowBrowser(""), preferred);
}

TEST_F(AppWindowBrowserTest, NoChromiumOnPathIsNoBrowser) {
  program("firefox");
  EXPECT_EQ(FindAppWindowBrowser(""), std::nullopt);
}

TEST_F(AppWindowBrowserTest, ANamedBrowserIsTakenAsNamedOrNotAtAll) {
  program("chromium");
  const auto own = program("my-browser");
  EXPECT_EQ(FindAppWindowBrowser(own.string()), own);
  EXPECT_EQ(FindAppWindowBrowser("my-browser"), own);
  // A name that finds nothing does not fall back to another browser.
  EXPECT_EQ(FindAppWindowBrowser("no-such-browser"), std::nullopt);
  // The last element is "chromium", which is on PATH, yet a path is not searched for by its file
  // name.
  EXPECT_EQ(FindAppWindowBrowser((folder_ / "missing/chromium").string()), std::nullopt);
}

}  // namespace
}  // namespace orvane::platform
