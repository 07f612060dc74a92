/*
 * Checks which names may be joined to a folder without leaving it. Lists of escaping and merely
 * odd names go through IsContainedRelativePath, IsPlainName and SafeJoin together, so their
 * answers can be compared on the same input. Further tests cover the platform's separator, unusual
 * bases, and IsInside, which compares two paths instead of judging a name.
 */
#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

// Names a hostile service could send, each of which would leave the folder
// it is joined to on some platform.
constexpr std::string_view kEscaping[] = {
    "",      ".",   "..",    "../x",  "a/../../x",      "a/..",     "/tmp/x",
    "/",     "\\x", "x\\..", "..\\x", "C:\\x",          "c:x",      "C:/x",
    "a/./b", "./a", "a//b",  "a/",    "\\\\srv\\share", "a:stream", std::string_view("a\0b", 3)};

TEST(SafePath, RefusesEveryNameThatCouldLeaveItsFolder) {
  for (auto name : kEscaping) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsContainedRelativePath(name));
    EXPECT_FALSE(IsPlainName(name));
    auto joined = SafeJoin("/base", name);
    ASSERT_FALSE(joined);
    EXPECT_TRUE(joined.error().Message().starts_with("path ")) << joined.error().Message();
    EXPECT_NE(joined.error().Message().find("would leave its base folder \"/base\""),
              std::string::npos);
  }
}

// Dots matter only when an element is exactly "." or "..", so "..a", "a.." and "a/b..c/x" are
// kept. A plain name must also be a single element: "mods/a.jar" is contained but not plain.
TEST(SafePath, KeepsNamesThatOnlyLookOdd) {
  struct Case {
    std::string_view name;
    bool plain;
  };
  for (const Case& c :
       {Case{"a", true}, Case{"..a", true}, Case{"a..", true}, Case{"...", true},
        Case{".hidden", true}, Case{"fabric-meadow_2", true}, Case{"mods/a.jar", false},
        Case{"a/b..c/x", false}, Case{"libraries/net/fabricmc/x.jar", false},
        Case{"mods/\xc3\xa9t\xc3\xa9 \xd0\xb4\xd0\xbe\xd0\xbc.jar", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IsContainedRelativePath(c.name));
    EXPECT_EQ(IsPlainName(c.name), c.plain);
    auto joined = SafeJoin("/base/folder", c.name);
    ASSERT_TRUE(joined) << joined.error().Message();
    EXPECT_EQ(joined->generic_string(), "/base/folder/" + std::string(c.name));
  }
}

// The game's paths are joined with the platform's separator: on Windows a
// backslash separates elements (each checked as above); elsewhere it is part
// of a name, refused since it would separate them on Windows.
TEST(SafePath, ABackslashSeparatesOnWindowsAlone) {
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  // The expected answer is the platform flag itself: three good elements on Windows, one refused
  // name elsewhere.
  EXPECT_EQ(IsContainedRelativePath("versions\\1.20.1\\1.20.1.jar"), windows);
  EXPECT_EQ(IsContainedRelativePath("libraries/org\\lwjgl/lwjgl.jar"), windows);
  EXPECT_FALSE(IsPlainName("a\\b"));
  if (windows) {
    auto joined = SafeJoin("C:\\games", "versions\\1.20.1\\1.20.1.jar");
    ASSERT_TRUE(joined) << joined.error().Message();
    EXPECT_EQ(joined->filename(), "1.20.1.jar");
    // The first parent_path drops the jar and the second drops "1.20.1", which works only if the
    // backslashes were taken as separators.
    EXPECT_EQ(joined->parent_path().parent_path(), std::filesystem::path("C:\\games\\versions"));
  }
}

TEST(SafePath, JoinsUnderRelativeAndUncleanBases) {
  // The base is joined as given, with its dots left in; an empty base adds no leading slash, and a
  // trailing slash is not doubled.
  EXPECT_EQ(SafeJoin("", "a/b")->generic_string(), "a/b");
  EXPECT_EQ(SafeJoin("games/../root", "a")->generic_string(), "games/../root/a");
  EXPECT_EQ(SafeJoin("/root/", "a")->generic_string(), "/root/a");
}

TEST(SafePath, InsideIsDecidedOnCleanedPaths) {
  struct Case {
    const char* path;
    const char* base;
    bool inside;
  };
  // Dots are resolved first: "/b/x/../y" becomes "/b/y" and is inside, while "/b/../c" becomes
  // "/c" and is not. "/bc/x" shows that elements are compared, not leading characters, and a
  // folder counts as inside itself.
  for (const Case& c :
       {Case{"/b/x", "/b", true}, Case{"/b", "/b", true}, Case{"/b/x/../y", "/b/", true},
        Case{"/b/../c", "/b", false}, Case{"/bc/x", "/b", false}, Case{"/c", "/b", false},
        Case{"a/b", "a", true}, Case{"b", "a", false}}) {
    EXPECT_EQ(IsInside(c.path, c.base), c.inside) << c.path << " in " << c.base;
  }
}

}  // namespace
}  // namespace orvane::platform
