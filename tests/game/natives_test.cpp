/*
 * Builds zip archives with the system's zip tool in temporary folders, unpacks them and compares
 * what lands on disk. The first three tests call NativeFileName and DecompressAll directly. The
 * NativesFolder fixture works one level up: it places two archives and their digests under a game
 * root and runs EnsureNatives and CheckNatives on them. Its damage tests call ensure() once to
 * reach a good state, change the folder, the record or an archive, and then see whether the next
 * ensure() repairs the folder or refuses and leaves it alone.
 */
#include "game/natives.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game/natives_folder.hpp"
#include "game_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;

// Makes `archive` with the zip tool from `entries` (files and folders under `dir`), in order.
void zipUp(const fs::path& dir, const fs::path& archive, const std::string& entries) {
  // The cd makes entry names relative to dir, so the archive holds x/y/lib.so and not a full path;
  // a relative archive path would therefore land under dir. entries stays unquoted so that the
  // shell splits it into separate arguments.
  const std::string command =
      "cd '" + dir.string() + "' && zip -q '" + archive.string() + "' " + entries;
  // A failed ASSERT returns from this helper only, so the calling test goes on, already marked as
  // failed. zip updates an archive that exists instead of replacing it, so each call within a test
  // names a new one.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Directory order is unspecified, so the names are sorted before they are compared. Hidden entries
// are listed too, which is how a leftover working folder beside natives would show up.
std::vector<std::string> listFolder(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Natives, FileNamesAreFlatAndExtensionsCaseSensitive) {
  // Each pair is an archive entry and the file name expected for it, with "" for an entry that is
  // not unpacked. Both slash styles separate folders and only the last part is kept, so
  // "../../evil.so" becomes "evil.so" and cannot climb out of the target folder. A colon in that
  // last part rules the entry out, as does anything after the extension, as in libfoo.so.1.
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
  // A folder with a library's extension: its entry ends in a slash, so it has no file name and
  // must not appear in the target.
  fs::create_directories(src / "folder.so");
  WriteFile(src / "z/lib.so", "second so");
  const auto archive = dir / "natives.jar";
  // The order matters: x/y/lib.so and z/lib.so both flatten to lib.so, and the later one has to
  // overwrite the earlier.
  zipUp(src, archive, "x/y/lib.so lib.dll META-INF/MANIFEST.MF LIB.DLL folder.so/ z/lib.so");

  const auto target = dir / "versions/1.20.1/natives";
  // Longer than the three bytes that replace it, so writing without truncating would leave a
  // visible tail.
  WriteFile(target / "lib.dll", "an older, longer file of the same name");
  auto done = DecompressAll(archive.string(), target.string());
  ASSERT_TRUE(done) << done.error().Message();

  EXPECT_EQ(listFolder(target), (std::vector<std::string>{"lib.dll", "lib.so"}));
  EXPECT_EQ(ReadFile(target / "lib.dll"), "dll") << "an existing file is truncated";
  EXPECT_EQ(ReadFile(target / "lib.so"), "second so") << "a later entry of the same name wins";
  EXPECT_EQ(fs::status(target / "lib.so").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST(Natives, Failures) {
  TempDir dir;
  WriteFile(dir / "not-a-zip.jar", "<html>500</html>");
  auto notZip = DecompressAll((dir / "not-a-zip.jar").string(), (dir / "natives").string());
  ASSERT_FALSE(notZip);
  EXPECT_TRUE(notZip.error().Message().starts_with("unable to open zip file: "))
      << notZip.error().Message();

  WriteFile(dir / "file", "x");
  // A folder cannot be made beneath a regular file. The archive is no zip either, so getting the
  // folder error here shows that the folders are created before the archive is opened.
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

// A version's natives folder against the record beside it, as a start and a
// preparation meet it: unpacked once, left alone while it holds what its
// archives hold, unpacked again from the verified archives when anything
// recorded is cut short, changed or gone.
class NativesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(src / "x/lib.so", "native library, whole");
    WriteFile(src / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n");
    zipUp(src, dir / "a.zip", "x/lib.so META-INF/MANIFEST.MF");
    WriteFile(src / "other.so", "another library");
    zipUp(src, dir / "b.zip", "other.so");
    // The digests are taken from the bytes just zipped, since zip stores file times and the bytes
    // differ from run to run. Tests index the result: archives[0] holds lib.so and archives[1]
    // holds other.so.
    for (const char* name : {"a", "b"}) {
      const auto bytes = ReadFile(dir / (std::string(name) + ".zip"));
      const std::string path = std::string("libraries/") + name + "-natives.jar";
      WriteFile(root / path, bytes);
      archives.push_back({path, test::digestOf(bytes)});
    }
  }

  Result<> ensure() { return EnsureNatives(root.string(), natives.string(), archives); }

  // Members are initialised in this order, and each path below is built from one above it.
  TempDir dir;
  fs::path src = dir / "src";
  fs::path root = dir / "root";
  fs::path natives = root / "versions/1.0/natives";
  std::vector<NativeArchive> archives;
};

TEST_F(NativesFolder, UnpackedBesideTheFolderRecordedAndLeftAloneWhileRight) {
  WriteFile(root / "versions/1.0/.natives-4f2a9c/lib.so", "left by a stopped unpacking");
  orvane::test::LogCapture log;
  ASSERT_TRUE(ensure()) << log.All();
  EXPECT_EQ(listFolder(natives), (std::vector<std::string>{"lib.so", "other.so"}));
  EXPECT_EQ(ReadFile(natives / "lib.so"), "native library, whole");
  EXPECT_EQ(listFolder(root / "versions/1.0"),
            (std::vector<std::string>{std::string(kNativesRecordName), "natives"}))
      << "nothing is left beside the folder but its record";
  EXPECT_TRUE(CheckNatives(natives.string(), archives));

  // Right as it is: nothing is unpacked; a file of the game's own is not looked at.
  WriteFile(natives / "game-made.tmp", "x");
  // An unchanged write time shows that the library was not written again, even with identical
  // bytes.
  const auto before = fs::last_write_time(natives / "lib.so");
  orvane::test::LogCapture quiet;
  ASSERT_TRUE(ensure());
  EXPECT_FALSE(quiet.Contains("[AM] Extracted")) << quiet.All();
  EXPECT_EQ(fs::last_write_time(natives / "lib.so"), before);
}

TEST_F(NativesFolder, DamageIsFoundAndRepairedFromTheArchives) {
  ASSERT_TRUE(ensure());
  // The lambdas run only inside the loop, each after the previous case was repaired, so every case
  // starts from a correct folder. The same-size change keeps the length, so comparing sizes alone
  // would miss it.
  const struct {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"cut short", [&] { fs::resize_file(natives / "lib.so", 6); }},
      {"emptied", [&] { fs::resize_file(natives / "other.so", 0); }},
      {"changed, same size", [&] { WriteFile(natives / "lib.so", "NATIVE library, whole"); }},
      {"removed", [&] { fs::remove(natives / "other.so"); }},
      {"folder gone", [&] { fs::remove_all(natives); }},
      {"a link in place",
       [&] {
         fs::remove(natives / "lib.so");
         fs::create_symlink(dir / "elsewhere.so", natives / "lib.so");
       }},
      {"record damaged", [&] { WriteFile(natives.parent_path() / kNativesRecordName, "{"); }},
      {"record gone", [&] { fs::remove(natives.parent_path() / kNativesRecordName); }},
  };
  // The link's target holds exactly the right bytes, so only looking at the link itself, not at
  // what it leads to, can reveal that case.
  WriteFile(dir / "elsewhere.so", "native library, whole");
  for (const auto& c : cases) {
    c.damage();
    EXPECT_FALSE(CheckNatives(natives.string(), archives)) << c.what;
    ASSERT_TRUE(ensure()) << c.what;
    EXPECT_EQ(ReadFile(natives / "lib.so"), "native library, whole") << c.what;
    EXPECT_FALSE(fs::is_symlink(natives / "lib.so")) << c.what;
    EXPECT_EQ(ReadFile(natives / "other.so"), "another library") << c.what;
    EXPECT_TRUE(CheckNatives(natives.string(), archives)) << c.what;
  }

  // Another archive than the one recorded (a new library version).
  WriteFile(src / "other.so", "another library, newer");
  zipUp(src, dir / "c.zip", "other.so");
  const auto newer = ReadFile(dir / "c.zip");
  WriteFile(root / archives[1].path, newer);
  // The digest now describes the new archive while the folder and its record still reflect the old
  // one, so the check has to fail although no unpacked file was touched.
  archives[1].sha1 = test::digestOf(newer);
  EXPECT_FALSE(CheckNatives(natives.string(), archives));
  ASSERT_TRUE(ensure());
  EXPECT_EQ(ReadFile(natives / "other.so"), "another library, newer");
}

TEST_F(NativesFolder, ADamagedArchiveIsNotUnpackedAndTheFolderStaysAsItWas) {
  ASSERT_TRUE(ensure());
  // The folder has to be damaged first, because an intact one is left alone and nothing would be
  // unpacked. archives[0] keeps its old digest, which "cut" no longer matches.
  fs::resize_file(natives / "lib.so", 3);
  WriteFile(root / archives[0].path, "cut");
  auto refused = ensure();
  ASSERT_FALSE(refused);
  const auto* failures = refused.error().Find<NativesFailures>();
  ASSERT_NE(failures, nullptr) << refused.error().Message();
  EXPECT_EQ(failures->Archives, (std::vector<std::string>{(root / archives[0].path).string()}));
  EXPECT_EQ(ReadFile(natives / "other.so"), "another library");
  EXPECT_EQ(listFolder(root / "versions/1.0"),
            (std::vector<std::string>{std::string(kNativesRecordName), "natives"}));

  // An archive whose digest holds but that is no archive at all.
  WriteFile(root / archives[0].path, "not a zip");
  // With a matching digest the archive gets past verification and fails only on being opened,
  // which must be reported through the same NativesFailures.
  archives[0].sha1 = test::digestOf("not a zip");
  auto notZip = ensure();
  ASSERT_FALSE(notZip);
  EXPECT_TRUE(notZip.error().Is<NativesFailures>());
  EXPECT_EQ(ReadFile(natives / "other.so"), "another library");
}

}  // namespace
}  // namespace orvane::game
