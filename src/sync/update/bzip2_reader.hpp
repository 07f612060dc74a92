// Decompresses one bzip2 stream pulled from a byte source, for the blocks of a
// bsdiff patch.
#pragma once

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sync/update/byte_reader.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

class bzip2Reader {
 public:
  explicit bzip2Reader(ByteReader source);
  ~bzip2Reader();
  bzip2Reader(const bzip2Reader&) = delete;
  bzip2Reader& operator=(const bzip2Reader&) = delete;

  // Fills `out` completely. Fails when the compressed data is damaged, when
  // the stream ends first (its end marker or the end of the source), or with
  // the source's own error.
  Result<> ReadFull(std::span<std::uint8_t> out);

 private:
  ByteReader source_;
  bz_stream strm_{};
  bool initialised_ = false;
  bool ended_ = false;
  std::vector<std::uint8_t> in_;
};

}  // namespace orvane::sync::update
