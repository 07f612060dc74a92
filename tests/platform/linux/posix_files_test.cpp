// What only POSIX systems have: permission bits and the process's mask, and
// the system's own texts for failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "platform/traits.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

TEST(FileSystem, MakeDirsCreatesEveryMissingFolderWithItsMode) {
  test::TempDir dir;
  const auto deep = dir / "a/b/c";
  ASSERT_TRUE(MakeDirs(deep, 0700));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeDirs(deep)) << "an existing folder is fine";
  // A trailing slash leaves an empty last element, which must not turn an existing folder into a
  // failure.
  EXPECT_TRUE(MakeDirs(dir / "a/b/c/"));
}

TEST(FileSystem, FailuresNameTheCallThePathAndTheReason) {
  test::TempDir dir;
  test::WriteFile(dir / "plain", "x");
  auto made = MakeDirs(dir / "plain/sub/deeper");
  ASSERT_FALSE(made);
  // The error names "plain", the element that stands in the way, and not the deeper path that was
  // asked for.
  EXPECT_EQ(made.error().Message(), "mkdir " + (dir / "plain").string() + ": Not a directory");
  EXPECT_EQ(SystemError("open", "/x", ENOENT).Message(), "open /x: No such file or directory");
}

TEST(AtomicFile, ReplacesWholeFileOwnerOnly) {
  test::TempDir dir;
  const auto file = dir / "sess.json";
  test::WriteFile(file, "old");
  ::umask(0);
  // With the mask cleared, the mode found below comes from the call alone; a mask of 077 would cut
  // even 0666 down to 0600 and hide a wrong mode.
  ASSERT_TRUE(ReplaceFileAtomically(file, "new content", 0600));
  ::umask(022);
  EXPECT_EQ(test::ReadFile(file), "new content");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The default-made iterator is the end, so this counts the folder's entries: sess.json alone
  // gives 1, and a leftover would give 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "no temporary file left";
}

TEST(PlatformTraits, TheRunningProgramHasTheLinuxTraits) {
  EXPECT_EQ(PlatformTraits::Current().osName, "linux");
}

}  // namespace
}  // namespace orvane::platform
