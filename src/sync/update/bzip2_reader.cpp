/*
 * Decodes a bzip2 stream on demand: ReadFull pulls compressed bytes from the source into in_,
 * hands them to libbz2 and returns once the caller's span is full. Decoder state and unused input
 * stay in strm_ between calls, so the next call continues where the last one stopped.
 */
#include "sync/update/bzip2_reader.hpp"

namespace orvane::sync::update {

namespace {
constexpr std::size_t kInputSize = 64 * 1024;

const char* bzText(int rc) {
  switch (rc) {
    case BZ_DATA_ERROR:
      return "bzip2 data invalid";
    case BZ_DATA_ERROR_MAGIC:
      return "bzip2 magic invalid";
    case BZ_MEM_ERROR:
      return "bzip2 out of memory";
    default:
      return "bzip2 failure";
  }
}
}  // namespace

Bzip2Reader::Bzip2Reader(ByteReader source) : source_(std::move(source)), in_(kInputSize) {
  initialised_ = BZ2_bzDecompressInit(&strm_, 0, 0) == BZ_OK;
}

Bzip2Reader::~Bzip2Reader() {
  if (initialised_) BZ2_bzDecompressEnd(&strm_);
}

Result<> Bzip2Reader::ReadFull(std::span<std::uint8_t> out) {
  if (!initialised_) return Fail("bzip2 decoder not available");
  std::size_t done = 0;
  while (done < out.size()) {
    if (ended_) return Fail("bzip2 stream ends early");
    if (strm_.avail_in == 0) {
      auto n = source_(std::span<std::uint8_t>(in_));
      if (!n) {
        if (IsEndOfData(n.error())) return Fail("bzip2 stream ends early");
        return Fail(n.error());
      }
      strm_.next_in = reinterpret_cast<char*>(in_.data());
      strm_.avail_in = static_cast<unsigned>(*n);
      // A read of 0 bytes means nothing yet, so the source is asked again instead of running the
      // decoder without input.
      if (*n == 0) continue;
    }
    // avail_out is 32 bits wide: large requests go in slices.
    const std::size_t slice = std::min<std::size_t>(out.size() - done, 1u << 30);
    strm_.next_out = reinterpret_cast<char*>(out.data() + done);
    strm_.avail_out = static_cast<unsigned>(slice);
    const int rc = BZ2_bzDecompress(&strm_);
    // avail_out now holds the room left unfilled: a slice of 100 with 30 left adds 70.
    done += slice - strm_.avail_out;
    if (rc == BZ_STREAM_END) {
      ended_ = true;
    } else if (rc != BZ_OK) {
      return Fail("{}", bzText(rc));
    }
  }
  return {};
}

}  // namespace orvane::sync::update
