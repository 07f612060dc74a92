// The verification index: what it vouches for after a round trip through its
// file, and that any change of a file's stamp, a racy time or a damaged index
// file takes that away.
#include "net/verify_index.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using platform::FileStamp;
using test::Sha1Of;
using test::TempDir;

constexpr std::int64_t kSecond = 1'000'000'000;

// A stamp safely older than any index written now.
FileStamp oldStamp() {
  // The stamp is invented, not read from disk, so the paths in these tests need not exist. Both
  // times are 1000 seconds, and the size matches the five bytes of "hello".
  return FileStamp{
      .size = 5, .mtimeNs = 1000 * kSecond, .ctimeNs = 1000 * kSecond, .inode = 42, .device = 7};
}

struct Indexed {
  std::string path;
  FileStamp stamp;
  Sha1Digest sha1{};
};

IndexLines linesOf(const std::vector<Indexed>& files) {
  IndexLines lines;
  for (const auto& [path, stamp, sha1] : files) lines.Add(path, stamp, sha1);
  return lines;
}

// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed save the load still runs, and the caller's own checks
// judge the result.
VerifyIndex roundTrip(const std::vector<Indexed>& files, const fs::path& file) {
  EXPECT_TRUE(linesOf(files).Save(file.string()));
  return VerifyIndex::Load(file.string());
}

// Each refused query differs from the accepted one in a single respect (path, digest or one stamp
// field), so a failure points at the comparison that went missing.
TEST(VerifyIndex, VouchesOnlyForTheSameStampAndDigest) {
  TempDir dir;
  const auto loaded = roundTrip({{"/game/a.jar", oldStamp(), Sha1Of("hello")}}, dir / "index");
  ASSERT_EQ(loaded.Size(), 1u);
  EXPECT_TRUE(loaded.Vouches("/game/a.jar", oldStamp(), Sha1Of("hello")));
  EXPECT_FALSE(loaded.Vouches("/game/b.jar", oldStamp(), Sha1Of("hello")));
  EXPECT_FALSE(loaded.Vouches("/game/a.jar", oldStamp(), Sha1Of("other")))
      << "the expected digest changed: the file must be checked against the new one";

  // Every changed stamp is still far older than the index, so the rule about late times cannot be
  // what refuses it. Setting mtime back from 1000 to 999 seconds shows that an older time counts
  // as a change too, not just a newer one.
  const std::pair<const char*, void (*)(FileStamp&)> changes[] = {
      {"size", [](FileStamp& s) { s.size += 1; }},
      {"mtime set back", [](FileStamp& s) { s.mtimeNs -= kSecond; }},
      {"ctime", [](FileStamp& s) { s.ctimeNs += 1; }},
      {"inode (another file moved over it)", [](FileStamp& s) { s.inode += 1; }},
      {"device", [](FileStamp& s) { s.device += 1; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Each round starts from a fresh copy; otherwise the changes would add up and hide which field
    // was noticed.
    FileStamp now = oldStamp();
    change(now);
    EXPECT_FALSE(loaded.Vouches("/game/a.jar", now, Sha1Of("hello")));
  }
}

TEST(VerifyIndex, TimesNotBeforeTheIndexWriteAreNotTrusted) {
  TempDir dir;
  // As Unix time this lies in the year 2096. The product, 4e18 nanoseconds, still fits a signed
  // 64-bit integer, whose limit is about 9.2e18.
  const std::int64_t future = 4'000'000'000 * kSecond;
  FileStamp lateMtime = oldStamp(), lateCtime = oldStamp();
  lateMtime.mtimeNs = future;
  lateCtime.ctimeNs = future;
  // One entry has only a late mtime and the other only a late ctime, so each time must be enough
  // by itself. The queries repeat the saved stamp and digest exactly, which leaves the time as the
  // sole ground for refusal.
  const auto loaded =
      roundTrip({{"/m", lateMtime, Sha1Of("x")}, {"/c", lateCtime, Sha1Of("x")}}, dir / "index");
  EXPECT_FALSE(loaded.Vouches("/m", lateMtime, Sha1Of("x")));
  EXPECT_FALSE(loaded.Vouches("/c", lateCtime, Sha1Of("x")));
}

TEST(VerifyIndex, AMissingOrDamagedIndexVouchesForNothing) {
  TempDir dir;
  std::vector<Indexed> files;
  for (int i = 0; i < 50; ++i)
    files.push_back({"/game/file-" + std::to_string(i), oldStamp(), Sha1Of(std::to_string(i))});
  ASSERT_TRUE(linesOf(files).Save((dir / "good").string()));
  const std::string good = test::ReadFile(dir / "good");

  std::string flipped = good;
  // Flipping a bit keeps the length the same, so a check of the size alone would not notice it.
  flipped[good.size() / 2] ^= 1;
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 30)},
      {"one bit flipped", flipped},
      {"no checksum line", good.substr(0, good.rfind("end "))},
      {"not an index", "hello\n"},
  };
  for (const auto& [name, content] : damaged) {
    SCOPED_TRACE(name);
    test::WriteFile(dir / "damaged", content);
    const auto loaded = VerifyIndex::Load((dir / "damaged").string());
    // Damage anywhere costs all 50 entries; none are salvaged from the part that still reads well.
    EXPECT_EQ(loaded.Size(), 0u);
    EXPECT_FALSE(loaded.Vouches("/game/file-1", oldStamp(), Sha1Of("1")));
  }
  EXPECT_EQ(VerifyIndex::Load((dir / "absent").string()).Size(), 0u);
  // The undamaged file still loads in full, so the zeros above come from the damage and not from
  // the way the entries were made.
  EXPECT_EQ(VerifyIndex::Load((dir / "good").string()).Size(), 50u);
}

TEST(VerifyIndex, LinesGatheredApartMakeOneIndex) {
  TempDir dir;
  // Two testers' lines, one of them with a name the line format cannot hold.
  IndexLines first = linesOf({{"/game/a", oldStamp(), Sha1Of("a")}});
  IndexLines second = linesOf(
      {{"/game/b", oldStamp(), Sha1Of("b")}, {"/game/two\nlines", oldStamp(), Sha1Of("c")}});
  // Two files were added but one is counted: the name with a line break is left out, and the other
  // entry is unaffected.
  EXPECT_EQ(second.Files(), 1u);
  // Take moves the lines over instead of copying them: 1 + 1 gives 2 here and leaves 0 in second.
  first.Take(second);
  EXPECT_EQ(first.Files(), 2u);
  EXPECT_EQ(second.Files(), 0u);
  ASSERT_TRUE(std::move(first).Save((dir / "index").string()));

  const auto loaded = VerifyIndex::Load((dir / "index").string());
  EXPECT_EQ(loaded.Size(), 2u);
  EXPECT_TRUE(loaded.Vouches("/game/a", oldStamp(), Sha1Of("a")));
  EXPECT_TRUE(loaded.Vouches("/game/b", oldStamp(), Sha1Of("b")));
}

TEST(VerifyIndex, VouchedLinesCarryOverIntoTheNextIndex) {
  TempDir dir;
  auto loaded = roundTrip(
      {{"/game/a", oldStamp(), Sha1Of("a")}, {"/game/b", oldStamp(), Sha1Of("b")}}, dir / "old");
  // The lines point into the index's own text, which stays put when it moves.
  const VerifyIndex moved = std::move(loaded);
  // The result serves both as the yes or no and as the line itself, so moved has to live until
  // AddVouched has used it.
  const auto line = moved.Vouches("/game/a", oldStamp(), Sha1Of("a"));
  ASSERT_TRUE(line);
  IndexLines next;
  next.AddVouched(*line);
  next.Add("/game/c", oldStamp(), Sha1Of("c"));
  EXPECT_EQ(next.Files(), 2u);
  ASSERT_TRUE(std::move(next).Save((dir / "new").string()));

  const auto again = VerifyIndex::Load((dir / "new").string());
  EXPECT_EQ(again.Size(), 2u);
  EXPECT_TRUE(again.Vouches("/game/a", oldStamp(), Sha1Of("a")));
  EXPECT_TRUE(again.Vouches("/game/c", oldStamp(), Sha1Of("c")));
  // The old index held b, but nobody added it to next: entries carry over one by one, never by
  // themselves.
  EXPECT_FALSE(again.Vouches("/game/b", oldStamp(), Sha1Of("b")));
}

}  // namespace
}  // namespace orvane::net
