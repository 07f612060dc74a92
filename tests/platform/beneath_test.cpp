/*
 * Checks file operations that are confined to a root folder: they must refuse links on the way and
 * paths that lead out, yet work normally on plain paths inside. The tests build a fresh Tree,
 * whose outside folder sits beside the root so that "../outside" reaches it, and several compare a
 * snapshot of that folder from before and after. The kChanges table runs the same link check over
 * every kind of change, and later tests cover chains of links and the system codes that errors
 * carry.
 */
#include "platform/beneath.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/atomic_file.hpp"
#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// A root with a folder and a file inside, and a folder outside it holding a
// file that nothing done beneath the root may touch.
struct Tree {
  // Declared first because root and outside are built from it, and members are initialised in the
  // order of their declaration.
  test::TempDir dir;
  fs::path root = dir / "root";
  fs::path outside = dir / "outside";

  Tree() {
    fs::create_directories(root / "sub");
    fs::create_directories(outside / "deep");
    test::WriteFile(root / "sub/file", "inside");
    test::WriteFile(outside / "file", "outside");
    test::WriteFile(outside / "deep/file", "outside");
    // The mode is fixed without execute bits, so making the file executable through a link would
    // show up in OutsideState.
    fs::permissions(outside / "file", fs::perms(0644));
  }

  // What the outside folder holds, with modes, to compare before and after.
  std::string OutsideState() const {
    // Names, modes and contents all go into one string, so a file that was added, removed,
    // renamed, rewritten or given another mode makes the comparison fail.
    std::string state;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      state += entry.path().string() + " " +
               std::to_string(static_cast<int>(fs::symlink_status(entry).permissions()));
      if (entry.is_regular_file()) state += " " + test::ReadFile(entry.path());
      state += "\n";
    }
    return state;
  }
};

using Operation = std::function<Result<>(const fs::path& root, const fs::path& path)>;

struct NamedOperation {
  const char* name;
  Operation run;
};

// All entries share one signature so that a single loop can run them. Those that make something
// new aim beside the given path: for root/relative/file, "create" tries root/relative/new, so the
// link is still a folder on the way.
const NamedOperation kChanges[] = {
    {"write",
     [](const fs::path& root, const fs::path& path) -> Result<> {
       // Truncate empties a file as it is opened, so the refusal has to come before the open takes
       // effect, not at the write.
       auto file = File::OpenBeneath(root, path, File::Access::Truncate);
       if (!file) return Fail(file.error());
       return file->Write("planted");
     }},
    {"create",
     [](const fs::path& root, const fs::path& path) -> Result<> {
       auto file = File::OpenBeneath(root, path.parent_path() / "new", File::Access::CreateNew);
       if (!file) return Fail(file.error());
       return {};
     }},
    {"remove",
     [](const fs::path& root, const fs::path& path) { return RemoveBeneath(root, path); }},
    {"remove tree",
     [](const fs::path& root, const fs::path& path) { return RemoveTreeBeneath(root, path); }},
    {"make executable",
     [](const fs::path& root, const fs::path& path) { return MakeExecutableBeneath(root, path); }},
    {"rename",
     [](const fs::path& root, const fs::path& path) {
       return RenameBeneath(root, path, path.parent_path() / "moved");
     }},
    {"make folders",
     [](const fs::path& root, const fs::path& path) {
       return MakeDirsBeneath(root, path.parent_path() / "made/deeper");
     }},
    {"make link",
     [](const fs::path& root, const fs::path& path) {
       return MakeLinkBeneath(root, path.parent_path() / "new-link", "file");
     }},
};

TEST(Beneath, ALinkInThePathIsRefusedAndItsTargetUntouched) {
  for (const auto& op : kChanges) {
    SCOPED_TRACE(op.name);
    // Each operation gets its own tree, so damage done by one cannot be blamed on the next.
    Tree tree;
    // Both a relative and an absolute link, as a hostile manifest could make.
    fs::create_symlink("../outside", tree.root / "relative");
    fs::create_symlink(tree.outside, tree.root / "absolute");
    const std::string before = tree.OutsideState();
    for (const char* link : {"relative", "absolute"}) {
      auto done = op.run(tree.root, tree.root / link / "file");
      ASSERT_FALSE(done) << link;
      EXPECT_TRUE(done.error().Is<LinkRefused>()) << done.error().Message();
      EXPECT_NE(done.error().Message().find("is a link"), std::string::npos);
    }
    EXPECT_EQ(tree.OutsideState(), before);
  }
}

// Here the link is the last part of the path and not a folder on the way. Opening it is refused
// even for reading, while renaming onto it or removing it is allowed, since these act on the name
// and not on the target.
TEST(Beneath, ALinkAtTheNameIsNeitherWrittenNorChangedThrough) {
  Tree tree;
  fs::create_symlink(tree.outside / "file", tree.root / "sub/link");
  const std::string before = tree.OutsideState();
  for (auto access : {File::Access::ReadWrite, File::Access::Truncate, File::Access::Read}) {
    auto opened = File::OpenBeneath(tree.root, "sub/link", access);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().Is<LinkRefused>());
  }
  EXPECT_TRUE(MakeExecutableBeneath(tree.root, "sub/link").error().Is<LinkRefused>());
  // A plain open for writing refuses the link at the name as well.
  EXPECT_TRUE(File::Open(tree.root / "sub/link", File::Access::Truncate).error().Is<LinkRefused>());
  // Removing or renaming over it acts on the link alone.
  test::WriteFile(tree.root / "sub/other", "x");
  // The rename puts the plain file "other" in the link's place, so the RemoveBeneath further down
  // removes that file and no longer a link.
  ASSERT_TRUE(RenameBeneath(tree.root, "sub/other", "sub/link"));
  EXPECT_FALSE(fs::is_symlink(tree.root / "sub/link"));
  fs::create_symlink(tree.outside, tree.root / "sub/tree-link");
  // The link points at the whole outside folder; a removal that followed it would delete deep/file
  // as well, which the final comparison would show.
  ASSERT_TRUE(RemoveTreeBeneath(tree.root, "sub/tree-link"));
  ASSERT_TRUE(RemoveBeneath(tree.root, "sub/link"));
  EXPECT_EQ(tree.OutsideState(), before);
}

TEST(Beneath, ChangesWorkBeneathTheRoot) {
  Tree tree;
  {
    auto file = File::OpenBeneath(tree.root, tree.root / "sub/file", File::Access::ReadWrite);
    ASSERT_TRUE(file) << file.error().Message();
    // Offset 6 is the end of "inside", so the 9 bytes written next bring the size to 15.
    ASSERT_TRUE(file->Seek(6));
    ASSERT_TRUE(file->Write(" and more"));
    ASSERT_TRUE(file->Sync());
    EXPECT_EQ(*file->Size(), 15);
    char head[6];
    // ReadAt takes its own offset, so it reads the start although the last write ended at byte 15.
    // The array's length sets how much is read.
    EXPECT_EQ(*file->ReadAt(head, 0), 6u);
    EXPECT_EQ(std::string_view(head, 6), "inside");
  }
  EXPECT_EQ(test::ReadFile(tree.root / "sub/file"), "inside and more");
  EXPECT_TRUE(
      File::OpenBeneath(tree.root, "sub/file", File::Access::CreateNew).error().Is<SystemCode>());
  EXPECT_TRUE(File::OpenBeneath(tree.root, "gone/file", File::Access::Read).error().Is<NotFound>());

  ASSERT_TRUE(MakeDirsBeneath(tree.root, "a/b/c"));
  EXPECT_TRUE(fs::is_directory(tree.root / "a/b/c"));
  // Moving the file away also empties "sub", which lets the plain RemoveBeneath near the end
  // remove that folder.
  ASSERT_TRUE(RenameBeneath(tree.root, "sub/file", "a/b/c/file"));
  // From 0640 the result is to be 0750: execute is added for owner and group, who can read, and
  // not for others, who cannot.
  fs::permissions(tree.root / "a/b/c/file", fs::perms(0640));
  ASSERT_TRUE(MakeExecutableBeneath(tree.root, "a/b/c/file"));
  // Windows has no execute bits to set.
  if constexpr (fs::path::preferred_separator == '/')
    EXPECT_EQ(fs::status(tree.root / "a/b/c/file").permissions(), fs::perms(0750));
  ASSERT_TRUE(RemoveTreeBeneath(tree.root, "a"));
  EXPECT_FALSE(fs::exists(tree.root / "a"));
  EXPECT_TRUE(RemoveTreeBeneath(tree.root, "a")) << "nothing there is fine";
  EXPECT_TRUE(RemoveBeneath(tree.root, "sub"));
  // A missing name is an error for RemoveBeneath, unlike for RemoveTreeBeneath above.
  EXPECT_TRUE(RemoveBeneath(tree.root, "sub").error().Is<NotFound>());
}

TEST(Beneath, PathsThatLeaveTheRootAreRefused) {
  Tree tree;
  // The empty path, "." and the root's own path name the root itself, which counts as refused just
  // like a path outside. In the last one, "sub/.." is back at the root and the next ".." leaves
  // it.
  for (const fs::path& path : {fs::path("../outside/file"), tree.outside / "file", fs::path(""),
                               fs::path("."), tree.root, fs::path("sub/../../outside/file")}) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(RemoveBeneath(tree.root, path));
    EXPECT_FALSE(File::OpenBeneath(tree.root, path, File::Access::Truncate));
  }
  EXPECT_EQ(test::ReadFile(tree.outside / "file"), "outside");
}

TEST(Beneath, LinksAreMadeOnlyWhenTheyResolveInside) {
  Tree tree;
  // The rows run in order in one tree, and "sub/chain" needs the "sub/step" link made before it.
  // Read as text, sub/step/../../outside is root/outside; but step leads to root/sub, so the first
  // ".." gives the root and the second one leaves it. A target that does not exist yet is accepted
  // as long as it stays inside.
  const struct {
    const char* link;
    const char* target;
    bool made;
  } cases[] = {
      {"sub/java", "file", true},
      {"bin/java", "../sub/file", true},
      {"sub/up", "..", false},  // the root itself
      {"sub/out", "../../outside", false},
      {"sub/abs", "/etc", false},
      // Two links that each look inside when read as text, but chain outward.
      {"a/b", "..", false},
      {"sub/step", "../sub", true},
      {"sub/chain", "step/../../outside", false},
      {"sub/past", "missing/../../../outside", false},
      {"sub/ahead", "missing/later", true},
  };
  for (const auto& c : cases) {
    auto made = MakeLinkBeneath(tree.root, c.link, c.target);
    EXPECT_EQ(static_cast<bool>(made), c.made) << c.link << " -> " << c.target;
    if (!made) {
      EXPECT_NE(made.error().Message().find("leads outside"), std::string::npos);
      EXPECT_FALSE(fs::is_symlink(tree.root / c.link)) << c.link;
    }
  }
  // The target is stored as it was given, relative to the link's folder, and not as a resolved
  // path.
  EXPECT_EQ(fs::read_symlink(tree.root / "bin/java"), "../sub/file");
  EXPECT_EQ(test::ReadFile(tree.root / "bin/java"), "inside");
  // A link already made is replaced when its target changes.
  ASSERT_TRUE(MakeLinkBeneath(tree.root, "bin/java", "../sub/step/file"));
  EXPECT_EQ(fs::read_symlink(tree.root / "bin/java"), "../sub/step/file");
}

TEST(Containment, JudgesWhatTheFileSystemResolves) {
  Tree tree;
  // The two-link chain: each link's text stays inside, together they leave.
  fs::create_directories(tree.root / "x/y");
  // This link leads to root/x, the folder above the one that holds it.
  fs::create_symlink("..", tree.root / "x/y/up");
  // As text this is root/x. Followed for real, y/up is root/x, the first ".." gives the root and
  // the second the folder above it, so x/top/outside/file is the real outside file.
  fs::create_symlink("y/up/../..", tree.root / "x/top");
  fs::create_symlink("../outside", tree.root / "away");
  fs::create_symlink("sub", tree.root / "inward");
  const struct {
    fs::path path;
    bool inside;
  } cases[] = {
      {tree.root / "sub/file", true},
      {tree.root / "not/yet/there", true},
      {tree.root / "inward/file", true},
      {tree.root / "away/file", false},
      {tree.root / "x/top/outside/file", false},
      {tree.root / "x/top", false},
      {tree.root / "sub/../../outside", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvesInside(tree.root, c.path), c.inside) << c.path;
    // The text alone says inside for every link case: that is what is not enough.
  }
  // IsInside compares text alone and accepts the path that ResolvesInside refused. Note the order
  // of arguments: the path comes first here, the root first there.
  EXPECT_TRUE(IsInside(tree.root / "x/top/outside/file", tree.root));
}

TEST(SystemErrors, CarryTheSystemsCode) {
  auto missing = File::Open("/nonexistent/x", File::Access::Read);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is<NotFound>());
  EXPECT_EQ(missing.error().Find<SystemCode>()->code, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(IsDiskFull(missing.error()));

  // On Linux this device opens normally and fails every write with "no space left", which gives a
  // full disk without filling one.
  auto full = File::Open("/dev/full", File::Access::ReadWrite);
  ASSERT_TRUE(full) << full.error().Message();
  auto written = full->Write("bytes");
  ASSERT_FALSE(written);
  // The check must still find the system's code after Wrap has put a new message around the error.
  EXPECT_TRUE(IsDiskFull(Wrap(written.error(), "unable to fetch: {}", written.error())));
  EXPECT_EQ(written.error().Message(), "write /dev/full: No space left on device");
}

}  // namespace
}  // namespace orvane::platform
