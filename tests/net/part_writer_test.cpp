// The part file an own downloader writes into: how it is made, and the texts
// of what stops it from being made.
#include "net/part_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadFile;
using test::Sha1Of;
using test::TempDir;
using test::WriteFile;

TEST(PartWriter, CreateMakesFoldersAndEmptiesWhatWasThere) {
  TempDir dir;
  LogCapture log;
  const std::string path = (dir / "x/y/.z.bin.part").string();

  {
    // The inner block ends the writer's life before the file is read and created again. With
    // nothing written, the digest is that of empty input.
    auto fresh = PartWriter::Create(path, 0);
    ASSERT_TRUE(fresh) << fresh.error().Message();
    EXPECT_EQ(fresh->Digest(), Sha1Of(""));
  }
  EXPECT_EQ(ReadFile(path), "");
  // The notice is meant for a file that was there before, so a first creation must not log it.
  EXPECT_FALSE(log.Contains("already exists"));

  // An existing file is emptied and written anew; its old bytes are not hashed.
  WriteFile(path, "old content that is longer");
  auto again = PartWriter::Create(path, 0);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->Write("new!"));
  // Closed first, so that the file is read once the writer is done with it. The old text was
  // longer, so leftovers would show behind "new!".
  again->Close();
  EXPECT_EQ(ReadFile(path), "new!");
  EXPECT_EQ(again->Digest(), Sha1Of("new!"));
  EXPECT_TRUE(log.Contains("info: " + path + " is already exists. overriding")) << log.All();
}

TEST(PartWriter, ALinkAtThePartsNameIsReplacedAndItsTargetKept) {
  TempDir dir;
  WriteFile(dir / "target", "not a part");
  for (const auto* name : {".to-file.part", ".dangling.part"}) {
    SCOPED_TRACE(name);
    const auto path = dir / name;
    // name is a plain char pointer, so one side is made a std::string to compare the text and not
    // addresses. The first link leads to an existing file, the second to nothing.
    fs::create_symlink(name == std::string(".to-file.part") ? dir / "target" : dir / "nowhere",
                       path);
    auto part = PartWriter::Open(path.string(), 0);
    ASSERT_TRUE(part) << part.error().Message();
    ASSERT_TRUE(part->Write("fetched"));
    part->Close();
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadFile(path), "fetched");
  }
  EXPECT_EQ(ReadFile(dir / "target"), "not a part");
  // Opening the dangling link for writing in the usual way would have created this file.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(PartWriter, CreateFailuresNameThePathAndLeaveWhatIsThere) {
  TempDir dir;
  WriteFile(dir / "plain", "keep");
  // Looking through this link reports a missing path, so the failure comes only at mkdir, which
  // finds the name taken by the link itself.
  fs::create_symlink(dir / "nowhere/deeper", dir / "dangling");
  fs::create_directory(dir / "folder");
  // Shows that a folder in the part's place is refused with its contents kept, not cleared to make
  // room.
  WriteFile(dir / "folder/inside", "keep");
  // A path below a plain file gives "Not a directory", which must not be taken for a file that is
  // simply absent.
  const std::string underFile = (dir / "plain/f").string();
  const std::string viaLink = (dir / "dangling/f").string();
  const std::string folder = (dir / "folder").string();
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      // The lookup fails for another reason than "missing".
      {underFile, "unable to stat " + underFile + " path: stat " + underFile + ": Not a directory"},
      // The parent cannot be made: it is a link to nowhere.
      {viaLink, "unable to create dir for " + viaLink + " path: mkdir " +
                    (dir / "dangling").string() + ": File exists"},
      {folder, "unable to create file " + folder + ": open " + folder + ": Is a directory"},
  };
  for (const auto& c : cases) {
    auto made = PartWriter::Create(c.path, 0);
    ASSERT_FALSE(made) << c.path;
    EXPECT_EQ(made.error().Message(), c.message);
  }
  EXPECT_EQ(ReadFile(dir / "plain"), "keep");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(ReadFile(dir / "folder/inside"), "keep");
}

}  // namespace
}  // namespace orvane::net
