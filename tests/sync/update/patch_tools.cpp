/*
 * Takes bsdiff 4 patches apart and builds them again, so that tests can alter one part of a real
 * patch and keep the rest valid. Bsdiff runs the real program through files in a scratch folder;
 * Split reads the header and unpacks the three blocks, and Join packs them and writes a header to
 * match. ChunkedReader then feeds a patch to the code under test in short reads. Failures here are
 * recorded as non-fatal test failures, so the calling test goes on.
 */
#include "patch_tools.hpp"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"
#include "sync/update/bspatch.hpp"

namespace orvane::sync::update::test {

namespace {

// Starts with room for 20 times the input, at least 1 MiB, and makes it four times larger until
// the data fits. Any other error fails the test and gives an empty string.
std::string bunzip2(const std::string& data) {
  std::vector<char> out(std::max<std::size_t>(data.size() * 20, 1 << 20));
  for (;;) {
    // `len` goes in as the capacity and comes out as the size written, so it is set anew for each
    // attempt.
    unsigned len = static_cast<unsigned>(out.size());
    const int rc = BZ2_bzBuffToBuffDecompress(out.data(), &len, const_cast<char*>(data.data()),
                                              static_cast<unsigned>(data.size()), 0, 0);
    if (rc == BZ_OK) return std::string(out.data(), len);
    if (rc != BZ_OUTBUFF_FULL) {
      ADD_FAILURE() << "bunzip2 failed: " << rc;
      return {};
    }
    out.resize(out.size() * 4);
  }
}

std::int64_t offsetAt(const std::string& s, std::size_t pos) {
  return DecodeOffset(reinterpret_cast<const std::uint8_t*>(s.data() + pos));
}

}  // namespace

// The file names are fixed, so a second call with the same folder overwrites the first one's
// files; calls at the same time need separate folders.
std::string Bsdiff(const std::string& oldData, const std::string& newData,
                   const std::filesystem::path& scratch) {
  const auto oldFile = scratch / "bsdiff-old", newFile = scratch / "bsdiff-new",
             patchFile = scratch / "bsdiff-patch";
  orvane::test::WriteFile(oldFile, oldData);
  orvane::test::WriteFile(newFile, newData);
  auto status = platform::RunProcess(
      {"/usr/bin/bsdiff", {oldFile.string(), newFile.string(), patchFile.string()}, {}});
  EXPECT_TRUE(status && *status == 0) << (status ? "exit status" : status.error().Message());
  return orvane::test::ReadFile(patchFile);
}

PatchParts Split(const std::string& patch) {
  PatchParts parts;
  EXPECT_EQ(patch.substr(0, 8), "BSDIFF40");
  const auto ctrlLen = static_cast<std::size_t>(offsetAt(patch, 8));
  const auto diffLen = static_cast<std::size_t>(offsetAt(patch, 16));
  parts.newSize = offsetAt(patch, 24);
  const std::string ctrl = bunzip2(patch.substr(32, ctrlLen));
  for (std::size_t i = 0; i + 8 <= ctrl.size(); i += 8) parts.ctrl.push_back(offsetAt(ctrl, i));
  parts.diff = bunzip2(patch.substr(32 + ctrlLen, diffLen));
  // The header has no length for the extra block; it runs to the end of the patch.
  parts.extra = bunzip2(patch.substr(32 + ctrlLen + diffLen));
  return parts;
}

// The header holds packed lengths, so the blocks are compressed first. newSize is written as
// given, even when it does not fit the blocks, which the corrupt-patch cases rely on.
std::string Join(const PatchParts& parts) {
  std::string ctrl;
  for (auto v : parts.ctrl) ctrl += Offset(v);
  const std::string c = Bzip2(ctrl), d = Bzip2(parts.diff), e = Bzip2(parts.extra);
  return "BSDIFF40" + Offset(static_cast<std::int64_t>(c.size())) +
         Offset(static_cast<std::int64_t>(d.size())) + Offset(parts.newSize) + c + d + e;
}

std::string Bzip2(const std::string& data) {
  // libbzip2 asks for 1% plus 600 bytes above the input size, which is enough even for data that
  // does not compress.
  std::vector<char> out(data.size() + data.size() / 100 + 600);
  unsigned len = static_cast<unsigned>(out.size());
  const int rc = BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(data.data()),
                                          static_cast<unsigned>(data.size()), 9, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  return std::string(out.data(), len);
}

std::string Offset(std::int64_t value) {
  // Negating as unsigned avoids the overflow that -value has for INT64_MIN. For -300 the magnitude
  // is 300, stored as 2c 01 and six more bytes of 00, the last of which then becomes 80.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((magnitude >> (8 * i)) & 0xff);
  if (value < 0) out[7] = static_cast<char>(out[7] | 0x80);
  return out;
}

ByteReader ChunkedReader(std::string data, std::size_t chunk) {
  return [data = std::move(data), chunk,
          pos = std::size_t{0}](std::span<std::uint8_t> buf) mutable -> Result<std::size_t> {
    if (pos >= data.size()) return Fail(EndOfDataError());
    // Ten bytes with a chunk of 7 and a large buffer come as 7, then 3; the call after that gives
    // the end-of-data error, as does each later one.
    const std::size_t n = std::min({buf.size(), chunk, data.size() - pos});
    std::memcpy(buf.data(), data.data() + pos, n);
    pos += n;
    return n;
  };
}

// Gives the 32 raw bytes, as the update messages carry them, not hexadecimal text.
std::string Sha256(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace orvane::sync::update::test
