// The bsdiff 4.0 patch format, applied in memory.
//
// Layout: "BSDIFF40", then the control block's length, the diff block's length
// and the new file's size (8 bytes each, sign-and-magnitude, little-endian),
// the bzip2-compressed control and diff blocks, and the bzip2-compressed extra
// block up to the end of the patch. The control block is a list of triples
// (add length, copy length, seek): add-length diff bytes are added bytewise to
// the old content at the old position, copy-length extra bytes follow as they
// are, and the old position moves on by add length plus seek.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sync/update/byte_reader.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

// Marks the "corrupt patch" error.
struct CorruptPatch {};

// The largest new file a patch may announce; the content is built in memory.
inline constexpr std::int64_t kMaxPatchedSize = std::int64_t{2} << 30;

// Applies the patch that `patch` yields to `old` and returns the new content.
// The control and diff blocks are read into memory, the extra block is
// decompressed as it streams in.
//
// A wrong magic, a negative (or implausibly large) length in the header, a
// triple with a negative add or copy length or one that would write past the
// new size, and a block that ends early or does not decompress all fail with
// "corrupt patch". A source that fails or ends inside the header or the first
// two blocks fails with the source's own error ("unexpected EOF" when it ended
// part-way through one of them, its end-of-data error when nothing was read).
Result<std::vector<std::uint8_t>> ApplyPatch(std::span<const std::uint8_t> old, ByteReader& patch);

// The 8-byte sign-and-magnitude little-endian number of the format.
std::int64_t DecodeOffset(const std::uint8_t* bytes);

}  // namespace orvane::sync::update
