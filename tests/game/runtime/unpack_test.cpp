/*
 * Exercises UnpackArchive and CheckArchiveDigest on real files in a temporary folder of each
 * test's own. The archives come from outside tools, so the unpacker reads what other programs
 * write: zip packs a real folder with modes, and a Python script writes entry names as given, even
 * those that lead out of the target. The tests then look at the disk, the captured log and the
 * error text. They need a POSIX shell with zip and python3 on the path.
 */
#include "game/runtime/unpack.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::runtime {
namespace {

namespace fs = std::filesystem;

// Goes through the shell, so callers put paths in single quotes; 0 means that the command ran and
// succeeded.
int run(const std::string& command) {
  return std::system(command.c_str());
}

// Keeps the set-id and sticky bits as well as the nine rwx bits, so an equality check also catches
// a stray special bit.
unsigned modeOf(const fs::path& p) {
  return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask);
}

// A runtime-shaped archive made by Info-ZIP's zip from a real folder; its path.
std::string makeRuntimeZip(const test::TempDir& dir) {
  const auto src = dir / "src";
  fs::create_directories(src / "jdk" / "bin");
  // Nothing lies in this folder, so only an entry of its own in the archive can bring it back.
  fs::create_directories(src / "jdk" / "lib" / "empty");
  test::WriteFile(src / "jdk" / "bin" / "java", "#!/bin/sh\necho fake java\n");
  fs::permissions(src / "jdk" / "bin" / "java", fs::perms(0755));
  test::WriteFile(src / "jdk" / "lib" / "modules", "module bytes");
  fs::permissions(src / "jdk" / "lib" / "modules", fs::perms(0640));
  test::WriteFile(src / "jdk" / "release", "JAVA_VERSION=\"17\"\n");
  fs::permissions(src / "jdk" / "release", fs::perms(0444));
  // Running from inside src makes the entry names start at "jdk/". -X drops extra attributes such
  // as owner ids, while the permission bits stay.
  EXPECT_EQ(run("cd '" + src.string() + "' && zip -q -r -X ../rt.zip jdk"), 0);
  return (dir / "rt.zip").string();
}

// An archive with hand-written entry names (one per line of a file), made
// by Python's zipfile; its path.
std::string makeNamedZip(const test::TempDir& dir, const std::vector<std::string>& names) {
  std::string list;
  // The names reach Python through a file, so backslashes and dots need no shell or script
  // quoting.
  for (const auto& n : names) list += n + "\n";
  test::WriteFile(dir / "names.txt", list);
  test::WriteFile(dir / "make.py",
                  "import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[2], 'w')\n"
                  "for n in open(sys.argv[1]).read().splitlines(): z.writestr(n, 'x')\n"
                  "z.close()\n");
  const auto out = dir / "named.zip";
  EXPECT_EQ(run("python3 '" + (dir / "make.py").string() + "' '" + (dir / "names.txt").string() +
                "' '" + out.string() + "'"),
            0);
  return out.string();
}

TEST(Unpack, KeepsPathsAndModesAndLogsEachFile) {
  test::TempDir dir;
  const auto archive = makeRuntimeZip(dir);
  const auto target = dir / "out";
  fs::create_directories(target);
  test::LogCapture log;
  // The third argument is only the root named in the log: files land in target, yet the OPEN line
  // reads /final/root.
  auto done = UnpackArchive(archive, target.string(), "/final/root");
  ASSERT_TRUE(done) << done.error().Message();

  EXPECT_EQ(test::ReadFile(target / "jdk" / "bin" / "java"), "#!/bin/sh\necho fake java\n");
  EXPECT_EQ(test::ReadFile(target / "jdk" / "lib" / "modules"), "module bytes");
  EXPECT_TRUE(fs::is_directory(target / "jdk" / "lib" / "empty"));
  // A new folder takes every mode bit the process's mask lets through.
  fs::create_directory(dir / "masked");
  // With a mask of 027 the new folder gets 0750, so umask is 027 and java is expected at 0755 &
  // ~027 = 0750.
  const unsigned umask = 0777 & ~modeOf(dir / "masked");
  EXPECT_EQ(modeOf(target / "jdk" / "bin" / "java"), 0755 & ~umask);
  EXPECT_EQ(modeOf(target / "jdk" / "lib" / "modules"), 0640 & ~umask);
  EXPECT_EQ(modeOf(target / "jdk" / "release"), 0444 & ~umask);
  EXPECT_EQ(run("'" + (target / "jdk" / "bin" / "java").string() + "' >/dev/null"), 0)
      << "the program is executable";

  int openLines = 0;
  for (const auto& line : log.Lines())
    if (line.find("OPEN: ") != std::string::npos) ++openLines;
  // Three files: java, modules and release. Folders log no OPEN line.
  EXPECT_EQ(openLines, 3) << log.All();
  EXPECT_TRUE(log.Contains("OPEN: /final/root/jdk/bin/java")) << log.All();
}

TEST(Unpack, RefusesEscapingEntriesBeforeWritingAnything) {
  for (const char* bad :
       {"../escape.txt", "/abs.txt", "jdk/../../escape.txt", "C:/x.txt", "jdk\\..\\..\\x.txt"}) {
    test::TempDir dir;
    // The harmless entry comes first: an unpacker that checked names only as it wrote would leave
    // jdk/first.txt behind.
    const auto archive = makeNamedZip(dir, {"jdk/first.txt", bad});
    // Two levels deep, so that "../escape.txt" would land in out/, still inside the temporary
    // folder, where the last check looks.
    const auto target = dir / "out" / "root";
    fs::create_directories(target);
    auto done = UnpackArchive(archive, target.string(), target.string());
    ASSERT_FALSE(done) << bad;
    EXPECT_TRUE(done.error().Message().starts_with("unable to create gzip stream: "))
        << done.error().Message();
    EXPECT_TRUE(fs::is_empty(target)) << "nothing written for " << bad;
    EXPECT_FALSE(fs::exists(dir / "out" / "escape.txt"));
  }
}

TEST(Unpack, NotAnArchive) {
  test::TempDir dir;
  test::WriteFile(dir / "page.zip", "<html>404 not found</html>");
  auto done = UnpackArchive((dir / "page.zip").string(), dir.Path().string(), "r");
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().Message().starts_with("unable to create gzip stream: "))
      << done.error().Message();
}

TEST(Unpack, ArchiveDigest) {
  test::TempDir dir;
  const auto abcFile = (dir / "abc").string();
  test::WriteFile(abcFile, "abc");
  // sha256("abc")
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(CheckArchiveDigest(abcFile, abc));
  std::string upper = abc;
  // Hex digits count the same in either case.
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_TRUE(CheckArchiveDigest(abcFile, upper));
  test::WriteFile(dir / "abd", "abd");
  auto wrong = CheckArchiveDigest((dir / "abd").string(), abc);
  ASSERT_FALSE(wrong);
  // The message has to name the digest that was expected.
  EXPECT_NE(wrong.error().Message().find(abc), std::string::npos) << wrong.error().Message();
  EXPECT_FALSE(CheckArchiveDigest(abcFile, "")) << "no digest set: refuse";
  EXPECT_FALSE(CheckArchiveDigest((dir / "missing").string(), abc));
}

}  // namespace
}  // namespace orvane::runtime
