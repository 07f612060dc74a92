// The one containment check and the changes beneath a root judge where a
// name resolves on Windows too, links included, although mingw-w64's
// std::filesystem sees no link there.
//
// Windows makes the links through the platform (CreateSymbolicLinkW). Wine 8
// cannot: its CreateSymbolicLinkW reports success and makes nothing, and it
// sets no reparse points (so no junction either). Under Wine the links are
// the Linux side's own, made by its ln, which Wine starts; Wine shows them as
// plain folders and files, so a pass here shows that resolution is judged by
// where the file system leads (GetFinalPathNameByHandleW), not that a real
// Windows symbolic link or junction is seen as a reparse point.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// A root with a file inside, and beside it a folder nothing done beneath the
// root may reach; in the root `away` leads outside and `inward` to `sub`.
struct LinkedTree {
  test::TempDir dir;
  fs::path root = dir / "root";
  fs::path outside = dir / "outside";

  LinkedTree() {
    fs::create_directories(root / "sub");
    fs::create_directories(outside / "deep");
    test::WriteFile(root / "sub/file", "inside");
    test::WriteFile(outside / "file", "outside");
    test::WriteFile(outside / "deep/file", "outside");
    link("away", "../outside");
    link("inward", "sub");
  }

  // The temporary folder's removal would follow the links Wine shows as
  // folders, and Wine cannot remove a Linux link to a folder: its own rm does.
  ~LinkedTree() {
    for (const char* name : {"away", "inward"}) {
      if (!RemoveTreeBeneath(root, root / name))
        (void)RunProcess({.program = "Z:\\bin\\rm", .arguments = {name}, .workingDir = root});
      EXPECT_TRUE(test::Eventually([&] { return !fs::exists(root / name); })) << name;
    }
  }

  void link(const std::string& name, const std::string& target) {
    if (!MakeLinkBeneath(dir.Path(), root / name, PathFromUtf8(target))) {
      // Wine starts a Linux program with no process to wait for: what shows
      // that it ran is the link.
      (void)RunProcess(
          {.program = "Z:\\bin\\ln", .arguments = {"-s", target, name}, .workingDir = root});
    }
    ASSERT_TRUE(test::Eventually([&] { return fs::exists(root / name / "file"); }))
        << "no link " << name << " could be made";
  }

  std::string OutsideState() const {
    std::string state;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      state += entry.path().string();
      if (entry.is_regular_file()) state += " " + test::ReadFile(entry.path());
      state += "\n";
    }
    return state;
  }
};

TEST(WindowsLinks, ContainmentJudgesWhereALinkLeads) {
  LinkedTree tree;
  const struct {
    fs::path path;
    bool inside;
  } cases[] = {
      {tree.root / "sub/file", true},
      {tree.root / "inward/file", true},
      {tree.root / "not/yet/there", true},
      {tree.root / "away", false},
      {tree.root / "away/file", false},
      {tree.root / "away/not/yet/there", false},
      {tree.root / "inward/../away/deep", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvesInside(tree.root, c.path), c.inside) << c.path.string();
  }
  EXPECT_TRUE(IsInside(tree.root / "away/file", tree.root)) << "the text alone is not enough";
}

TEST(WindowsLinks, ChangesBeneathTheRootDoNotPassALink) {
  LinkedTree tree;
  const std::string before = tree.OutsideState();
  const fs::path through = tree.root / "away/file";
  EXPECT_TRUE(
      File::OpenBeneath(tree.root, through, File::Access::Truncate).error().Is<LinkRefused>());
  EXPECT_TRUE(RemoveBeneath(tree.root, through).error().Is<LinkRefused>());
  EXPECT_TRUE(RemoveTreeBeneath(tree.root, tree.root / "away/deep").error().Is<LinkRefused>());
  EXPECT_TRUE(MakeDirsBeneath(tree.root, tree.root / "away/made").error().Is<LinkRefused>());
  EXPECT_TRUE(RenameBeneath(tree.root, through, tree.root / "sub/moved").error().Is<LinkRefused>());
  EXPECT_TRUE(MakeExecutableBeneath(tree.root, through).error().Is<LinkRefused>());
  EXPECT_FALSE(MakeLinkBeneath(tree.root, tree.root / "sub/next", "../away/file"));
  EXPECT_EQ(tree.OutsideState(), before);

  // The link itself goes as a link, or (under Wine, which cannot remove a
  // Linux link to a folder) stays: what it leads to stays either way.
  (void)RemoveTreeBeneath(tree.root, tree.root / "away");
  EXPECT_EQ(tree.OutsideState(), before);
}

}  // namespace
}  // namespace orvane::platform
