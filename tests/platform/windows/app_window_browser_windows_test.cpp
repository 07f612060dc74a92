// Finding Edge or Chrome as Windows knows them. Wine has neither, so the test
// registers and places stand-ins in the prefix (reg.exe for App Paths) and
// removes them again. One test: the cases share the user's registry.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app_window_browser.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

const char* kEdgeKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)";

int reg(std::vector<std::string> arguments) {
  const char* root = std::getenv("SystemRoot");
  return RunProcess({.program = fs::path(root ? root : "C:\\windows") / "system32" / "reg.exe",
                     .arguments = std::move(arguments),
                     .environment = CurrentEnvironment()})
      .value_or(-1);
}

TEST(AppWindowBrowserWindows, EdgeThroughAppPathsThenChromeInItsFolder) {
  test::TempDir dir;
  const auto edge = dir / "Edge Stand-in/msedge.exe";
  fs::create_directories(edge.parent_path());
  test::WriteFile(edge, "");
  const auto chromeFolder = UserCacheDir().value() / "Google";
  const auto chrome = chromeFolder / "Chrome" / "Application" / "chrome.exe";
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      reg({"delete", kEdgeKey, "/f"});
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{chromeFolder};
  reg({"delete", kEdgeKey, "/f"});
  ASSERT_EQ(FindAppWindowBrowser(""), std::nullopt) << "Wine has a browser of its own";

  fs::create_directories(chrome.parent_path());
  test::WriteFile(chrome, "");
  EXPECT_EQ(FindAppWindowBrowser(""), chrome);

  ASSERT_EQ(reg({"add", kEdgeKey, "/ve", "/d", edge.string(), "/f"}), 0);
  EXPECT_EQ(FindAppWindowBrowser(""), edge) << "Edge comes before Chrome";
  // Some installers write the path in quotes.
  ASSERT_EQ(reg({"add", kEdgeKey, "/ve", "/d", "\"" + edge.string() + "\"", "/f"}), 0);
  EXPECT_EQ(FindAppWindowBrowser(""), edge);
  // A registration of a browser that is gone is passed over.
  ASSERT_EQ(reg({"add", kEdgeKey, "/ve", "/d", (dir / "gone/msedge.exe").string(), "/f"}), 0);
  EXPECT_EQ(FindAppWindowBrowser(""), chrome);

  // A named browser is that one or none.
  EXPECT_EQ(FindAppWindowBrowser(edge.string()), edge);
  EXPECT_EQ(FindAppWindowBrowser((dir / "missing.exe").string()), std::nullopt);
  EXPECT_EQ(FindAppWindowBrowser("no-such-browser"), std::nullopt);
}

}  // namespace
}  // namespace orvane::platform
