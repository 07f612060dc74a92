#include "sync/update/bspatch.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "sync/update/bzip2_reader.hpp"

namespace orvane::sync::update {

namespace {

constexpr char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
// Blocks are read into memory through a buffer of at most this size, so a
// length in the header does not allocate more than the patch delivers.
constexpr std::size_t kReadStep = 64 * 1024;
// Likewise the new content grows by at most this much ahead of the data.
constexpr std::int64_t kFillStep = 1 << 20;

Error corrupt() {
  return Error("corrupt patch").With(CorruptPatch{});
}
Error corrupt(const Error& cause) {
  return Error::Wrapping(cause, "corrupt patch").With(CorruptPatch{});
}

// Reads exactly `size` bytes into `out` (appending). The source's end part-way
// through is "unexpected EOF"; its end before the first byte is its own.
Result<> readFull(ByteReader& source, std::vector<std::uint8_t>& out, std::uint64_t size) {
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(size, kReadStep)));
  std::uint64_t got = 0;
  while (got < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - got, buf.size()));
    auto n = source(std::span<std::uint8_t>(buf.data(), want));
    if (!n) {
      if (IsEndOfData(n.error()) && got > 0) {
        return Fail(Error::Wrapping(n.error(), "unexpected EOF"));
      }
      return Fail(n.error());
    }
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
    got += *n;
  }
  return {};
}

// Appends `n` decompressed bytes at `at` (the current end of `out`).
Result<> fill(Bzip2Reader& block, std::vector<std::uint8_t>& out, std::int64_t at, std::int64_t n) {
  out.resize(static_cast<std::size_t>(at + n));
  if (auto r = block.ReadFull({out.data() + at, static_cast<std::size_t>(n)}); !r) {
    return Fail(corrupt(r.error()));
  }
  return {};
}

Result<std::vector<std::uint8_t>> apply(std::span<const std::uint8_t> old, ByteReader& patch) {
  std::vector<std::uint8_t> header;
  if (auto r = readFull(patch, header, 32); !r) return Fail(r.error());
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return Fail(corrupt());
  const std::int64_t ctrlLen = DecodeOffset(header.data() + 8);
  const std::int64_t diffLen = DecodeOffset(header.data() + 16);
  const std::int64_t newSize = DecodeOffset(header.data() + 24);
  if (ctrlLen < 0 || diffLen < 0 || newSize < 0 || newSize > kMaxPatchedSize) {
    return Fail(corrupt());
  }

  std::vector<std::uint8_t> ctrlBlock, diffBlock;
  if (auto r = readFull(patch, ctrlBlock, static_cast<std::uint64_t>(ctrlLen)); !r) {
    return Fail(r.error());
  }
  if (auto r = readFull(patch, diffBlock, static_cast<std::uint64_t>(diffLen)); !r) {
    return Fail(r.error());
  }
  Bzip2Reader ctrl(ReaderOf(ctrlBlock));
  Bzip2Reader diff(ReaderOf(diffBlock));
  // The rest of the patch is the extra block, decompressed as it arrives.
  Bzip2Reader extra([&patch](std::span<std::uint8_t> buf) { return patch(buf); });

  // The new content grows as the blocks fill it, so a header that announces
  // a large file costs memory only once the patch delivers that much; the
  // usual new file, about as large as the old one, needs no reallocation.
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(newSize, 2 * static_cast<std::int64_t>(old.size()) + (1 << 20))));
  const std::int64_t oldSize = static_cast<std::int64_t>(old.size());
  // The old position may wander far outside the old content (those bytes
  // count as zero); 128 bits keep any sequence of triples from overflowing.
  __int128 oldPos = 0;
  std::int64_t newPos = 0;
  while (newPos < newSize) {
    std::uint8_t triple[24];
    if (auto r = ctrl.ReadFull(triple); !r) return Fail(corrupt(r.error()));
    const std::int64_t add = DecodeOffset(triple);
    const std::int64_t copy = DecodeOffset(triple + 8);
    const std::int64_t seek = DecodeOffset(triple + 16);

    if (add < 0 || add > newSize - newPos) return Fail(corrupt());
    for (std::int64_t done = 0; done < add;) {
      const std::int64_t n = std::min<std::int64_t>(add - done, kFillStep);
      const std::int64_t at = newPos + done;
      if (auto r = fill(diff, out, at, n); !r) return Fail(r.error());
      // Old bytes outside the old content count as zero.
      const __int128 from = oldPos + done;
      const auto lo = static_cast<std::int64_t>(std::clamp<__int128>(from, 0, oldSize));
      const auto hi = static_cast<std::int64_t>(std::clamp<__int128>(from + n, 0, oldSize));
      if (lo < hi) {
        std::uint8_t* d = out.data() + at + static_cast<std::int64_t>(lo - from);
        const std::uint8_t* o = old.data() + lo;
        for (std::int64_t i = 0; i < hi - lo; ++i) d[i] += o[i];
      }
      done += n;
    }
    newPos += add;

    if (copy < 0 || copy > newSize - newPos) return Fail(corrupt());
    for (std::int64_t done = 0; done < copy;) {
      const std::int64_t n = std::min<std::int64_t>(copy - done, kFillStep);
      if (auto r = fill(extra, out, newPos + done, n); !r) return Fail(r.error());
      done += n;
    }
    newPos += copy;
    oldPos += static_cast<__int128>(add) + seek;
  }
  return out;
}

}  // namespace

std::int64_t DecodeOffset(const std::uint8_t* b) {
  std::uint64_t magnitude = b[7] & 0x7f;
  for (int i = 6; i >= 0; --i) magnitude = (magnitude << 8) | b[i];
  const auto value = static_cast<std::int64_t>(magnitude);
  return (b[7] & 0x80) ? -value : value;
}

ByteReader ReaderOf(std::span<const std::uint8_t> data) {
  return [data, pos = std::size_t{0}](std::span<std::uint8_t> buf) mutable -> Result<std::size_t> {
    if (pos >= data.size()) return Fail(EndOfDataError());
    const std::size_t n = std::min(buf.size(), data.size() - pos);
    std::memcpy(buf.data(), data.data() + pos, n);
    pos += n;
    return n;
  };
}

Result<std::vector<std::uint8_t>> ApplyPatch(std::span<const std::uint8_t> old, ByteReader& patch) {
  try {
    return apply(old, patch);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory to apply the update");
  }
}

}  // namespace orvane::sync::update
