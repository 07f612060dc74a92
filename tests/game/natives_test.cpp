/*
 * Checks which entries of an archive count as native libraries, where they are unpacked, and how
 * failures are reported. NativeFileName maps an entry to its flat file name, DecompressAll writes
 * such files into one folder, and NativesMissing then tells whether that folder lacks any of them.
 * The archives are built with the zip command through the shell, so the tests need that tool
 * installed.
 */
#include "game/natives.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;

// Makes `archive` with the zip tool from `entries` (files and folders under `dir`), in order.
void zipUp(const fs::path& dir, const fs::path& archive, const std::string& entries) {
  // The cd makes the stored entry names relative to the folder. The entries are left unquoted so
  // that the shell splits them at spaces, and zip stores them in the order given.
  const std::string command =
      "cd '" + dir.string() + "' && zip -q '" + archive.string() + "' " + entries;
  // A fatal gtest assertion returns from the enclosing function, which therefore has to return
  // void.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<std::string> listFolder(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The order of a directory iterator is unspecified, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Natives, FileNamesAreFlatAndExtensionsCaseSensitive) {
  // An empty name means the entry is not unpacked. Both kinds of slash separate folders, and
  // keeping just the last part turns "../../evil.so" into a file inside the target folder. A colon
  // in that last part rules the entry out, as Windows would read it as a drive or a stream.
  const std::pair<const char*, const char*> cases[] = {
      {"x/y/lib.so", "lib.so"},
      {"lib.dll", "lib.dll"},
      {"org/lwjgl/liblwjgl.dylib", "liblwjgl.dylib"},
      {"windows\\x64\\lwjgl.dll", "lwjgl.dll"},
      {"LIB.DLL", ""},
      {"lib.So", ""},
      {"META-INF/MANIFEST.MF", ""},
      {"libfoo.so.1", ""},
      {"noextension", ""},
      {"folder/", ""},
      {"../../evil.so", "evil.so"},
      {"C:evil.dll", ""},
      {"x/lib.so:stream.so", ""},
  };
  for (const auto& [entry, name] : cases) EXPECT_EQ(NativeFileName(entry), name) << entry;
}

TEST(Natives, UnpacksOnlyNativeLibrariesFlatIntoTheFolder) {
  TempDir dir;
  const auto src = dir / "src";
  WriteFile(src / "x/y/lib.so", "first so");
  WriteFile(src / "lib.dll", "dll");
  WriteFile(src / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n");
  WriteFile(src / "LIB.DLL", "upper");
  // A folder whose name ends like a library: its entry must not produce a file.
  fs::create_directories(src / "folder.so");
  WriteFile(src / "z/lib.so", "second so");
  const auto archive = dir / "natives.jar";
  // The order matters, because both lib.so entries land on the same flat name and the later one is
  // expected to win.
  zipUp(src, archive, "x/y/lib.so lib.dll META-INF/MANIFEST.MF LIB.DLL folder.so/ z/lib.so");

  const auto target = dir / "versions/1.20.1/natives";
  // Longer than the new content "dll", so bytes left over from the old file would show.
  WriteFile(target / "lib.dll", "an older, longer file of the same name");
  auto done = DecompressAll(archive.string(), target.string());
  ASSERT_TRUE(done) << done.error().Message();

  EXPECT_EQ(listFolder(target), (std::vector<std::string>{"lib.dll", "lib.so"}));
  EXPECT_EQ(ReadFile(target / "lib.dll"), "dll") << "an existing file is truncated";
  EXPECT_EQ(ReadFile(target / "lib.so"), "second so") << "a later entry of the same name wins";
  // Without the owner's write permission, a later unpacking could not overwrite the file.
  EXPECT_EQ(fs::status(target / "lib.so").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
  EXPECT_FALSE(NativesMissing(archive.string(), target.string()));
  fs::remove(target / "lib.so");
  EXPECT_TRUE(NativesMissing(archive.string(), target.string()));
}

TEST(Natives, Failures) {
  TempDir dir;
  WriteFile(dir / "not-a-zip.jar", "<html>500</html>");
  auto notZip = DecompressAll((dir / "not-a-zip.jar").string(), (dir / "natives").string());
  ASSERT_FALSE(notZip);
  EXPECT_TRUE(notZip.error().Message().starts_with("unable to open zip file: "))
      << notZip.error().Message();
  // An archive that cannot be read counts as missing natives.
  EXPECT_TRUE(NativesMissing((dir / "not-a-zip.jar").string(), (dir / "natives").string()));

  // A folder cannot be created below a regular file. The archive given here is no zip either, so
  // the message also shows that the folder is made before the archive is opened.
  WriteFile(dir / "file", "x");
  auto blocked = DecompressAll((dir / "not-a-zip.jar").string(), (dir / "file/natives").string());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().Message().starts_with("unable to create dirs: "))
      << blocked.error().Message();

  // A folder where a library should be written.
  WriteFile(dir / "src/lib.so", "so");
  zipUp(dir / "src", dir / "n.jar", "lib.so");
  fs::create_directories(dir / "natives2/lib.so");
  auto taken = DecompressAll((dir / "n.jar").string(), (dir / "natives2").string());
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().Message().starts_with("unablr to create file to write: "))
      << taken.error().Message();
}

}  // namespace
}  // namespace orvane::game
