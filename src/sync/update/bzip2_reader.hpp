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

class Bzip2Reader {
 public:
  explicit Bzip2Reader(ByteReader source);
  ~Bzip2Reader();
  Bzip2Reader(const Bzip2Reader&) = delete;
  Bzip2Reader& operator=(const Bzip2Reader&) = delete;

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
