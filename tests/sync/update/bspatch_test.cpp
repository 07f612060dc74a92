// The patch reader against real patches made by Debian's bsdiff, and against
// real patches cut short or altered.
#include "sync/update/bspatch.hpp"

#include <gtest/gtest.h>

#include <random>

#include "patch_tools.hpp"
#include "support/temp_dir.hpp"

namespace orvane::sync::update {
namespace {

using orvane::test::ReadFile;
using orvane::test::TempDir;
using namespace test;

std::vector<std::uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Runs ApplyPatch on strings and hands it the patch in reads of at most `chunk` bytes. An error
// comes back unchanged, so tests can check both its message and its type.
Result<std::string> patchBytes(const std::string& old, const std::string& patch,
                               std::size_t chunk = 1 << 20) {
  const auto oldBytes = bytes(old);
  ByteReader reader = ChunkedReader(patch, chunk);
  auto out = ApplyPatch(oldBytes, reader);
  if (!out) return Fail(out.error());
  return std::string(out->begin(), out->end());
}

// Words from a fixed seed: compressible like real files, different enough
// that bsdiff needs all three blocks.
std::string words(std::size_t size, unsigned seed) {
  static const char* vocabulary[] = {"block ",       "stone ",   "river ", "launcher ", "patch ",
                                     "\x01\x02\x7f", "\xff\xfe", "seed ",  "mod "};
  // The standard fixes the numbers mt19937 gives for a seed, and taking the remainder avoids the
  // standard distributions, whose results may differ between libraries. The same seed thus gives
  // the same content everywhere.
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < size) out += vocabulary[rng() % std::size(vocabulary)];
  out.resize(size);
  return out;
}

// Starts from the same words(200000, 1) as `base` in pairs(), which gives bsdiff long matches. The
// 40000 inserted and 10000 appended bytes are new content, making 250000 in all.
std::string grown() {
  std::string g = words(200000, 1);
  g.insert(80000, words(40000, 2));
  g += words(10000, 3);
  // Changes 50 single bytes, at 1000, 5999 and so on up to 245951, so that matching stretches
  // still differ here and there and the diff block is not all zeros.
  for (std::size_t i = 1000; i < g.size(); i += 4999) g[i] = static_cast<char>(g[i] + 3);
  return g;
}

struct FilePair {
  const char* name;
  std::string oldData, newData;
};

std::vector<FilePair> pairs() {
  const std::string base = words(200000, 1);
  return {
      {"two builds of a program", ReadFile(UPDATE_SAMPLE_V1), ReadFile(UPDATE_SAMPLE_V2)},
      {"grown", base, grown()},
      {"shrunk", grown(), base},
      {"identical", base, base},
      {"one byte grown", "x", base},
  };
}

// Debian's bsdiff maps both files into memory and refuses empty ones, so the
// patches from and to an empty file are put together here the way bsdiff 4
// lays them out: everything in the extra block, or no triple at all.
TEST(Bspatch, AppliesPatchesFromAndToEmptyFiles) {
  const std::string base = words(200000, 1);
  PatchParts fromEmpty;
  fromEmpty.newSize = static_cast<std::int64_t>(base.size());
  // One triple: add 0 bytes from the diff block, copy all 200000 from the extra block, seek by 0.
  fromEmpty.ctrl = {0, fromEmpty.newSize, 0};
  fromEmpty.extra = base;
  auto out = patchBytes("", Join(fromEmpty), 777);
  ASSERT_TRUE(out) << out.error().Message();
  EXPECT_TRUE(*out == base);

  // Default parts have a new size of 0 and no triple, yet Join still writes three bzip2 streams of
  // empty data, so each block is present.
  auto emptied = patchBytes(base, Join(PatchParts{}));
  ASSERT_TRUE(emptied) << emptied.error().Message();
  EXPECT_EQ(*emptied, "");
}

TEST(Bspatch, AppliesRealPatchesInAnyChunking) {
  TempDir dir;
  for (const auto& pair : pairs()) {
    SCOPED_TRACE(pair.name);
    ASSERT_TRUE(pair.oldData != pair.newData || pair.name == std::string("identical"));
    const std::string patch = Bsdiff(pair.oldData, pair.newData, dir.Path());
    ASSERT_EQ(patch.substr(0, 8), "BSDIFF40");
    // A read of at most 7 bytes is shorter than one 8-byte header field, so the reader has to go
    // on after short reads.
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{7}}) {
      auto out = patchBytes(pair.oldData, patch, chunk);
      ASSERT_TRUE(out) << out.error().Message();
      EXPECT_TRUE(*out == pair.newData) << "chunk " << chunk << ", got " << out->size() << " bytes";
    }
  }
}

TEST(Bspatch, OldBytesOutsideTheOldContentCountAsZero) {
  // Seeks before the start and far past the end (where 64 bits would overflow).
  const std::string old = "\x10\x20\x30";
  PatchParts parts;
  parts.newSize = 8;
  parts.diff = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  // Four triples that add 1 + 3 + 2 + 2 = 8 bytes and copy none. The first adds old[0] and moves
  // to 1, then seeks -2 to -1. The second covers -1, 0 and 1 and ends at 2, from where a seek by
  // INT64_MAX no longer fits in 64 bits. The third seek does the same again from far outside.
  parts.ctrl = {1, 0, -2, 3, 0, INT64_MAX, 2, 0, INT64_MAX, 2, 0, 0};
  auto out = patchBytes(old, Join(parts));
  ASSERT_TRUE(out) << out.error().Message();
  // 1: old[0]; 2..4: old positions -1, 0, 1; the rest lies past the end.
  EXPECT_EQ(*out, std::string("\x11\x02\x13\x24\x05\x06\x07\x08", 8));
}

std::string withByte(std::string s, std::size_t pos, char value) {
  s[pos] = value;
  return s;
}
// Overwrites one 8-byte header field in place: 8 is the control length, 16 the diff length, 24 the
// new size.
std::string withOffset(std::string s, std::size_t pos, std::int64_t value) {
  s.replace(pos, 8, Offset(value));
  return s;
}

TEST(Bspatch, CorruptPatches) {
  TempDir dir;
  const std::string old = words(200000, 1), target = grown();
  const std::string patch = Bsdiff(old, target, dir.Path());
  const PatchParts parts = Split(patch);
  // The cases below write ctrl[3] and drop a whole triple, which takes two triples, and pop_back
  // on an empty extra block would be undefined.
  ASSERT_GE(parts.ctrl.size(), 6u);
  ASSERT_FALSE(parts.extra.empty());
  // The header is 8 bytes of magic and three 8-byte numbers, so the blocks start at 32. The
  // temporary from bytes() lives to the end of the statement, long enough for DecodeOffset to read
  // it.
  const auto ctrlLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 8));
  const auto diffLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 16));
  const std::size_t extraAt = 32 + ctrlLen + diffLen;

  // Changes the unpacked parts and joins them again, so the blocks are valid bzip2 and the header
  // lengths fit. What fails is then the changed rule, not the packing.
  auto altered = [&](auto change) {
    PatchParts p = parts;
    change(p);
    return Join(p);
  };
  auto flip = [&](std::size_t pos) { return withByte(patch, pos, static_cast<char>(~patch[pos])); };

  // Bytes 15, 23 and 31 are the last of their little-endian fields and hold the sign in bit 0x80.
  // Dropping three numbers removes a whole triple, while pop_back leaves the last one with 16 of
  // its 24 bytes.
  const struct {
    const char* rule;
    std::string patch;
  } cases[] = {
      {"wrong magic", withByte(patch, 7, '9')},
      {"negative control length", withByte(patch, 15, static_cast<char>(patch[15] | 0x80))},
      {"negative diff length", withByte(patch, 23, static_cast<char>(patch[23] | 0x80))},
      {"negative new size", withByte(patch, 31, static_cast<char>(patch[31] | 0x80))},
      {"new size beyond any launcher", withOffset(patch, 24, kMaxPatchedSize + 1)},
      {"negative add length", altered([](PatchParts& p) { p.ctrl[3] = -1; })},
      {"negative copy length", altered([](PatchParts& p) { p.ctrl[1] = -1; })},
      {"add past the new size", altered([](PatchParts& p) { p.ctrl[0] = p.newSize + 1; })},
      {"copy past the new size", altered([](PatchParts& p) { p.ctrl[1] = p.newSize; })},
      {"control block ends early",
       altered([](PatchParts& p) { p.ctrl.resize(p.ctrl.size() - 3); })},
      {"control triple cut in half", altered([](PatchParts& p) { p.ctrl.pop_back(); })},
      {"diff block ends early", altered([](PatchParts& p) { p.diff.resize(p.diff.size() / 2); })},
      {"extra block ends early", altered([](PatchParts& p) { p.extra.pop_back(); })},
      {"new size larger than the blocks", withOffset(patch, 24, parts.newSize + 100)},
      {"control block does not decompress", flip(32 + ctrlLen / 2)},
      {"diff block does not decompress", flip(32 + ctrlLen + diffLen / 2)},
      {"extra block does not decompress", flip(extraAt + (patch.size() - extraAt) / 2)},
      {"extra block not bzip2", withByte(patch, extraAt, 'X')},
      {"patch cut inside the extra block", patch.substr(0, extraAt + (patch.size() - extraAt) / 2)},
      {"patch without extra block", patch.substr(0, extraAt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // A change that happened to write the value already there would leave a good patch and make
    // the case meaningless.
    ASSERT_NE(c.patch, patch);
    auto out = patchBytes(old, c.patch, 1000);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Message(), "corrupt patch");
    EXPECT_TRUE(out.error().Is<CorruptPatch>());
  }
  // The unaltered pieces put together again still apply (the alterations are
  // what fails above, not Join).
  auto rejoined = patchBytes(old, Join(parts));
  ASSERT_TRUE(rejoined) << rejoined.error().Message();
  EXPECT_TRUE(*rejoined == target);
}

TEST(Bspatch, EndInsideHeaderOrFirstBlocksIsTheReadersError) {
  TempDir dir;
  const std::string old = words(50000, 1);
  const std::string patch = Bsdiff(old, grown(), dir.Path());
  const auto ctrlLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 8));
  const auto diffLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 16));
  // A source that ends before the first byte of a part gives EOF, one that ends partway gives
  // unexpected EOF. So 20 of the 32 header bytes are unexpected EOF, while exactly 32 leave
  // nothing of the control block, which is EOF again.
  const struct {
    const char* where;
    std::string patch;
    const char* error;
  } cases[] = {
      {"empty patch", "", "EOF"},
      {"inside the header", patch.substr(0, 20), "unexpected EOF"},
      {"after the header", patch.substr(0, 32), "EOF"},
      {"inside the control block", patch.substr(0, 32 + ctrlLen / 2), "unexpected EOF"},
      {"after the control block", patch.substr(0, 32 + ctrlLen), "EOF"},
      {"inside the diff block", patch.substr(0, 32 + ctrlLen + diffLen - 1), "unexpected EOF"},
      // A header that announces more than any patch holds allocates only what arrives.
      {"huge control block", withOffset(patch.substr(0, 4096), 8, std::int64_t{1} << 60),
       "unexpected EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    auto out = patchBytes(old, c.patch, 100);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Message(), c.error);
    EXPECT_FALSE(out.error().Is<CorruptPatch>());
  }
}

TEST(Bspatch, SourceFailureBeforeTheExtraBlockIsPassedOnAndCorruptAfter) {
  TempDir dir;
  const std::string old = words(50000, 1);
  const std::string patch = Bsdiff(old, grown(), dir.Path());
  const auto ctrlLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 8));
  const auto diffLen = static_cast<std::size_t>(DecodeOffset(bytes(patch).data() + 16));
  const std::size_t extraAt = 32 + ctrlLen + diffLen;
  for (std::size_t failAt : {std::size_t{0}, std::size_t{10}, 32 + ctrlLen / 2, extraAt - 1,
                             extraAt + 5, patch.size() - 20}) {
    SCOPED_TRACE(failAt);
    ByteReader inner = ChunkedReader(patch.substr(0, failAt), 64);
    // Turns the end of the data into a failure, so the source delivers failAt bytes and then
    // breaks off like a lost connection. Bytes and other errors pass through unchanged.
    ByteReader failing = [&](std::span<std::uint8_t> buf) -> Result<std::size_t> {
      auto n = inner(buf);
      if (!n && IsEndOfData(n.error())) return Fail("connection reset");
      return n;
    };
    const auto oldBytes = bytes(old);
    auto out = ApplyPatch(oldBytes, failing);
    ASSERT_FALSE(out);
    if (failAt < extraAt) {
      EXPECT_EQ(out.error().Message(), "connection reset");
    } else {
      // From the extra block on, the source's failure shows up as a corrupt patch, with a cause
      // kept behind it.
      EXPECT_EQ(out.error().Message(), "corrupt patch");
      ASSERT_NE(out.error().Cause(), nullptr);
    }
  }
}

TEST(Bspatch, DecodesSignAndMagnitude) {
  // 300 is 0x012c and takes two bytes, so a wrong byte order shows. The list stops at -INT64_MAX
  // because the magnitude of INT64_MIN, 2^63, would need the bit that holds the sign.
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{300},
                         std::int64_t{-300}, INT64_MAX, -INT64_MAX}) {
    const std::string encoded = Offset(v);
    EXPECT_EQ(DecodeOffset(reinterpret_cast<const std::uint8_t*>(encoded.data())), v);
  }
  // Written out by hand, so that a mistake shared by Offset and DecodeOffset cannot cancel out
  // here.
  const std::uint8_t minusOne[8] = {1, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(DecodeOffset(minusOne), -1);  // not two's complement
}

}  // namespace
}  // namespace orvane::sync::update
