// The swap on a temporary executable: checksum first, then new file, renames
// and rollback.
#include "sync/update/applier.hpp"

#include <gtest/gtest.h>

#include <set>

#include "patch_tools.hpp"
#include "platform/file_stamp.hpp"
#include "platform/traits.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/hex.hpp"

namespace orvane::sync::update {
namespace {

namespace fs = std::filesystem;
using orvane::test::LogCapture;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;
using namespace test;

// The two contents differ at both ends and in length (5023 and 6028 bytes), so a comparison can't
// mistake one for the other. The shared run of 'a' gives the diff something to reuse.
const std::string kOld = std::string("old launcher build\n") + std::string(5000, 'a') + "tail";
const std::string kNew = std::string("new launcher build, longer\n") + std::string(6000, 'a') + "x";

// The folder's names and contents.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by name, because directory iteration has no fixed order. Comparing the whole map
  // therefore catches a leftover or missing file as well as wrong contents.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out[e.path().filename().string()] = ReadFile(e.path());
  }
  return out;
}

// Windows keeps no mode bits, so there any mode passes.
bool hasMode(const fs::path& p, fs::perms mode) {
  if (!platform::PlatformTraits::Current().permissionBitsShowReaders) return true;
  // The match is exact, so an extra bit fails as surely as a missing one. A file that doesn't
  // exist has no permissions here and fails too.
  return (fs::status(p).permissions() & fs::perms::mask) == mode;
}

struct Launcher {
  // The diff's working files go in `scratch`, so a snapshot of `dir` holds only the executable and
  // what the swap leaves beside it. `dir` must stay declared above `exe`, whose initializer uses
  // it.
  TempDir scratch, dir;
  fs::path exe = dir / "orvane";
  std::string patch;

  Launcher() {
    WriteFile(exe, kOld);
    // Set explicitly, so the mode checks don't depend on the umask the tests run under.
    fs::permissions(exe, fs::perms(0755));
    patch = Bsdiff(kOld, kNew, scratch.Path());
  }

  // Fills in the target, which is why the option helpers leave it empty. Each call builds a new
  // reader over the current `patch`, so a test can replace `patch` and apply again; the patch's
  // old side must then match what the executable holds. The reader hands out 100 bytes at a time,
  // so the patch doesn't arrive in one piece.
  Result<> apply(ApplyOptions options) {
    options.target = exe;
    ByteReader reader = ChunkedReader(patch, 100);
    return ApplyUpdate(reader, options);
  }
};

// The traits passed here, not the host, tell the applier which platform's swap to do. The file
// operations stay real unless a test replaces `ops`.
ApplyOptions linux(std::string checksum) {
  return {{}, std::move(checksum), platform::PlatformTraits::Linux(), FileOps::Real()};
}

TEST(Applier, SwapsInTheNewExecutable) {
  Launcher l;
  // Left by an update that failed half-way: a stale new file with a narrow
  // mode and an old file.
  WriteFile(StagingPath(l.exe), "stale");
  fs::permissions(StagingPath(l.exe), fs::perms(0600));
  WriteFile(BackupPath(l.exe), "older");
  // The fault tests below spell these names out in their expected calls and messages, so a change
  // of naming has to be made there too.
  EXPECT_EQ(StagingPath(l.exe).filename(), ".orvane.new");
  EXPECT_EQ(BackupPath(l.exe).filename(), ".orvane.old");

  auto applied = l.apply(linux(Sha256(kNew)));
  ASSERT_TRUE(applied) << applied.error().Message();
  // The exact map shows that the stale new file and the older backup are both gone, not just that
  // the executable was replaced.
  EXPECT_EQ(snapshot(l.dir.Path()), (std::map<std::string, std::string>{{"orvane", kNew}}));
  // The stale file's 0600 must not survive into the result: the new executable has the mode of the
  // one it replaces.
  EXPECT_TRUE(hasMode(l.exe, fs::perms(0755)));
}

TEST(Applier, WrongChecksumNamesBothDigestsAndChangesNothing) {
  Launcher l;
  const auto before = snapshot(l.dir.Path());
  // A well-formed digest of other data: the patch itself applies, and only the final comparison
  // can fail. That is why the message can report the real digest of `kNew` as the one it got.
  const std::string expected = Sha256("another build");
  auto applied = l.apply(linux(expected));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().Message(), "Updated file has wrong checksum. Expected: " +
                                           ToHex(expected) + ", got: " + ToHex(Sha256(kNew)));
  EXPECT_TRUE(applied.error().Is<ChecksumMismatch>());
  EXPECT_EQ(snapshot(l.dir.Path()), before);
}

TEST(Applier, MissingExecutableFailsBeforeAnythingIsWritten) {
  Launcher l;
  fs::remove(l.exe);
  auto applied = l.apply(linux(Sha256(kNew)));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().Message(), "open " + l.exe.string() + ": No such file or directory");
  EXPECT_TRUE(fs::is_empty(l.dir.Path()));
}

// A file that can't be examined gives 0 rather than an error, so a missing backup shows up as an
// inode mismatch in the comparison.
std::uint64_t inodeOf(const fs::path& p) {
  auto stamp = platform::StatFile(p.string());
  return stamp ? stamp->inode : 0;
}

// Only the traits differ from `linux`, so the Windows order of steps can be tested on another
// host, with that host's own file operations.
ApplyOptions windows(std::string checksum) {
  return {{}, std::move(checksum), platform::PlatformTraits::Windows(), FileOps::Real()};
}

// Real file operations, with the nth rename (counting from 1) or the folder
// sync failing.
struct Faults {
  // Rollback renames count as well. In the Linux swap 1 is the swap and 2 its rollback; in the
  // Windows swap 1 moves the old file away, 2 moves the new one in and 3 is the rollback.
  std::set<int> failingRenames;
  // Bare file names, compared without their folder.
  std::set<std::string> unremovable;
  bool failingSync = false;
  // Each call is noted before its fault is decided, so failed operations are listed too.
  std::vector<std::string> calls;
  // Runs around each real rename, to look at the folder mid-swap.
  std::function<void(const fs::path& from, const fs::path& to, bool done)> watchRename;

  // The returned operations point back to this object, which must stay in place and outlive their
  // use. An operation not replaced here remains the real one.
  FileOps ops() {
    FileOps real = FileOps::Real(), ops = real;
    // The counter lives in the lambda, so operations from another `ops()` call count from 1 again.
    ops.rename = [this, real, n = 0](const fs::path& from, const fs::path& to) mutable -> Result<> {
      calls.push_back("rename " + from.filename().string() + " " + to.filename().string());
      // An injected failure returns before the real rename, so nothing has moved. The count still
      // goes up, which lets {2, 3} fail a rename and then the rollback that follows it.
      if (failingRenames.count(++n))
        return Fail("rename {}: injected failure {}", from.filename().string(), n);
      if (watchRename) watchRename(from, to, false);
      auto renamed = real.rename(from, to);
      // Runs even if the real rename failed; `done` says only that it was tried.
      if (watchRename) watchRename(from, to, true);
      return renamed;
    };
    ops.keep = [this, real](const fs::path& from, const fs::path& to) -> Result<> {
      calls.push_back("keep " + from.filename().string() + " " + to.filename().string());
      return real.keep(from, to);
    };
    ops.syncDir = [this, real](const fs::path& dir) -> Result<> {
      calls.push_back("sync");
      if (failingSync) return Fail("sync {}: injected failure", dir.filename().string());
      return real.syncDir(dir);
    };
    ops.remove = [this, real](const fs::path& p) -> Result<> {
      calls.push_back("remove " + p.filename().string());
      // Only a file that exists is busy. The swap's first removal, when there is no backup yet,
      // still behaves as usual, and the fault strikes at the removal after the swap.
      if (unremovable.count(p.filename().string()) && fs::exists(p)) return Fail("remove: busy");
      return real.remove(p);
    };
    // Only recorded, so the file stays visible and the test needs no hidden attribute from the
    // host.
    ops.hide = [this](const fs::path& p) -> Result<> {
      calls.push_back("hide " + p.filename().string());
      return {};
    };
    return ops;
  }
};

// On Linux the new file is renamed over the executable: at every moment the
// path names a whole executable, old or new, and the old one is kept by a
// hard link until the folder is synced.
TEST(Applier, LinuxSwapIsOneRenameOverTheExecutable) {
  Launcher l;
  const std::uint64_t original = inodeOf(l.exe);
  Faults faults;
  std::vector<std::string> seen;
  // Called twice for the single rename: before it the path must hold `kOld`, after it `kNew`. That
  // gives the two entries expected in `seen`.
  faults.watchRename = [&](const fs::path&, const fs::path& to, bool done) {
    ASSERT_EQ(to, l.exe);
    seen.push_back(ReadFile(l.exe) == (done ? kNew : kOld) ? "whole" : "broken");
    // The kept old file is the executable's own inode, not a copy.
    EXPECT_EQ(inodeOf(BackupPath(l.exe)), original);
  };
  auto options = linux(Sha256(kNew));
  options.ops = faults.ops();
  auto applied = l.apply(options);
  ASSERT_TRUE(applied) << applied.error().Message();
  EXPECT_EQ(seen, (std::vector<std::string>{"whole", "whole"}));
  // The path now names a different file: the old one was replaced, not rewritten in place.
  EXPECT_NE(inodeOf(l.exe), original);
  EXPECT_EQ(snapshot(l.dir.Path()), (std::map<std::string, std::string>{{"orvane", kNew}}));
  // The order matters: a stale backup goes first because a hard link can't be made over an
  // existing name, and the new backup is dropped only after the sync, since until then a rollback
  // may need it.
  EXPECT_EQ(faults.calls,
            (std::vector<std::string>{"remove .orvane.old", "keep orvane .orvane.old",
                                      "rename .orvane.new orvane", "sync", "remove .orvane.old"}));
}

TEST(Applier, FailedRenameOverTheExecutableLeavesIt) {
  Launcher l;
  Faults faults{{1}};
  auto options = linux(Sha256(kNew));
  options.ops = faults.ops();
  auto applied = l.apply(options);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().Message(), "rename .orvane.new: injected failure 1");
  // The failure also cleans up: neither the new file nor the kept link remains.
  EXPECT_EQ(snapshot(l.dir.Path()), (std::map<std::string, std::string>{{"orvane", kOld}}));
  EXPECT_TRUE(hasMode(l.exe, fs::perms(0755)));
}

// A swap that cannot be made durable is undone: the old executable goes back
// by the same kind of rename.
TEST(Applier, FailedFolderSyncRestoresTheOldExecutable) {
  for (bool rollbackFails : {false, true}) {
    SCOPED_TRACE(rollbackFails ? "rollback fails too" : "rollback works");
    Launcher l;
    Faults faults;
    faults.failingSync = true;
    // Rename 1 is the swap, which works; rename 2 is the one that should put the old file back.
    if (rollbackFails) faults.failingRenames = {2};
    auto options = linux(Sha256(kNew));
    options.ops = faults.ops();
    auto applied = l.apply(options);
    ASSERT_FALSE(applied);
    // The sync error stays the main message in both rounds. A failed rollback is attached to it
    // and has to be looked up by type.
    EXPECT_EQ(applied.error().Message(),
              "sync " + l.dir.Path().filename().string() + ": injected failure");
    const auto* rollback = applied.error().Find<RollbackFailed>();
    if (!rollbackFails) {
      EXPECT_EQ(rollback, nullptr);
      EXPECT_EQ(snapshot(l.dir.Path()), (std::map<std::string, std::string>{{"orvane", kOld}}));
      continue;
    }
    ASSERT_NE(rollback, nullptr);
    EXPECT_EQ(rollback->rollback.Message(), "rename .orvane.old: injected failure 2");
    // Both executables are still there.
    EXPECT_EQ(ReadFile(l.exe), kNew);
    EXPECT_EQ(ReadFile(BackupPath(l.exe)), kOld);
  }
}

TEST(Applier, WindowsFailedFirstRenameLeavesTheExecutable) {
  Launcher l;
  Faults faults{{1}};
  auto options = windows(Sha256(kNew));
  options.ops = faults.ops();
  auto applied = l.apply(options);
  ASSERT_FALSE(applied);
  // The message names the rename's source, here the old executable on its way to the backup name.
  EXPECT_EQ(applied.error().Message(), "rename orvane: injected failure 1");
  EXPECT_EQ(ReadFile(l.exe), kOld);
  EXPECT_TRUE(hasMode(l.exe, fs::perms(0755)));
}

TEST(Applier, WindowsFailedSecondRenameRestoresTheOldExecutable) {
  Launcher l;
  Faults faults{{2}};
  auto options = windows(Sha256(kNew));
  options.ops = faults.ops();
  auto applied = l.apply(options);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().Message(), "rename .orvane.new: injected failure 2");
  EXPECT_FALSE(applied.error().Is<RollbackFailed>());
  EXPECT_EQ(ReadFile(l.exe), kOld);
  EXPECT_FALSE(fs::exists(BackupPath(l.exe)));
  // After the second rename fails, the executable's path names nothing until the third call moves
  // the backup back. Unlike the Linux swap, there is no hard link.
  EXPECT_EQ(faults.calls,
            (std::vector<std::string>{"remove .orvane.old", "rename orvane .orvane.old",
                                      "rename .orvane.new orvane", "rename .orvane.old orvane"}));
}

TEST(Applier, WindowsFailedRollbackCarriesBothErrors) {
  Launcher l;
  Faults faults{{2, 3}};
  auto options = windows(Sha256(kNew));
  options.ops = faults.ops();
  auto applied = l.apply(options);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().Message(), "rename .orvane.new: injected failure 2");
  const auto* rollback = applied.error().Find<RollbackFailed>();
  ASSERT_NE(rollback, nullptr);
  EXPECT_EQ(rollback->rollback.Message(), "rename .orvane.old: injected failure 3");
  // The old executable is still there under its old-file name.
  EXPECT_EQ(ReadFile(BackupPath(l.exe)), kOld);
}

TEST(Applier, OldFileThatCannotBeRemovedIsHiddenOnWindows) {
  for (bool windows : {true, false}) {
    SCOPED_TRACE(windows ? "windows" : "linux");
    Launcher l;
    LogCapture logs;
    Faults faults{{}, {".orvane.old"}};
    // Spelled out because the loop variable hides the `windows` helper.
    ApplyOptions options{
        {},
        Sha256(kNew),
        windows ? platform::PlatformTraits::Windows() : platform::PlatformTraits::Linux(),
        faults.ops()};
    auto applied = l.apply(options);
    ASSERT_TRUE(applied) << applied.error().Message();
    EXPECT_EQ(ReadFile(l.exe), kNew);
    EXPECT_EQ(ReadFile(BackupPath(l.exe)), kOld);  // left for the next update
    const bool hidden = std::find(faults.calls.begin(), faults.calls.end(), "hide .orvane.old") !=
                        faults.calls.end();
    // The two outcomes exclude each other: with Windows traits the leftover is hidden without this
    // log message, with Linux traits it is logged and not hidden.
    EXPECT_EQ(hidden, windows);
    EXPECT_EQ(logs.Contains("unable to remove the replaced executable"), !windows);

    // The next update removes the leftover.
    const std::string newer = kNew + "and newer";
    // The executable now holds `kNew`, so the next patch has to start from there. This second
    // update uses real operations without faults.
    l.patch = Bsdiff(kNew, newer, l.scratch.Path());
    auto again = l.apply(linux(Sha256(newer)));
    ASSERT_TRUE(again) << again.error().Message();
    EXPECT_EQ(snapshot(l.dir.Path()), (std::map<std::string, std::string>{{"orvane", newer}}));
  }
}

// The launcher that ran the old file may still be ending as its successor
// starts (Windows refuses to remove a running executable): the removal is
// tried again until it goes, or its patience is over.
TEST(ReplacedExecutable, IsRemovedOnceItsLauncherHasEnded) {
  TempDir dir;
  const fs::path exe = dir / "orvane.exe";
  WriteFile(exe, kNew);
  int busy = 0;
  FileOps ops = FileOps::Real();
  ops.remove = [&busy, real = FileOps::Real()](const fs::path& p) -> Result<> {
    // `busy` is the number of refusals still to come. It drops below zero on later calls, which
    // does no harm because only positive values refuse.
    if (busy-- > 0) return Fail("remove {}: busy", p.filename().string());
    return real.remove(p);
  };

  WriteFile(BackupPath(exe), kOld);
  // Three attempts are refused and the fourth removes the file, well within the 30 seconds
  // allowed.
  busy = 3;
  EXPECT_TRUE(RemoveReplacedExecutable(exe, std::chrono::seconds(30), ops));
  EXPECT_EQ(snapshot(dir.Path()), (std::map<std::string, std::string>{{"orvane.exe", kNew}}));

  WriteFile(BackupPath(exe), kOld);
  // Enough refusals that the 300 ms run out first. The file stays, and the log carries the error
  // of the removal.
  busy = 1000;
  LogCapture logs;
  EXPECT_FALSE(RemoveReplacedExecutable(exe, std::chrono::milliseconds(300), ops));
  EXPECT_EQ(ReadFile(BackupPath(exe)), kOld);
  EXPECT_TRUE(
      logs.Contains("unable to remove the replaced executable: remove .orvane.exe.old: busy"));

  // Nothing left over: nothing to do.
  fs::remove(BackupPath(exe));
  // Many of the 1000 refusals are still left and would make this call fail as well. With no
  // patience at all, a missing backup must count as success.
  busy = 0;
  EXPECT_TRUE(RemoveReplacedExecutable(exe, std::chrono::milliseconds(0), ops));
}

}  // namespace
}  // namespace orvane::sync::update
