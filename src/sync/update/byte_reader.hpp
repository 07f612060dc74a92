// A pull source of bytes for the update code: the patch as it streams in from
// the sync service, or a block of it held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "sync/stream_reader.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

// Fills up to buf.size() bytes and returns how many (0 is allowed and means
// "nothing yet"); the end of the data is an EndOfData error (IsEndOfData),
// any other error is the source's own.
using ByteReader = std::function<Result<std::size_t>(std::span<std::uint8_t> buf)>;

// Reads a StreamReader (the GetUpdate stream); the reader must outlive it.
inline ByteReader ReaderOf(StreamReader& reader) {
  return [&reader](std::span<std::uint8_t> buf) { return reader.Read(buf); };
}

// Reads a block held in memory, which must outlive the reader.
ByteReader ReaderOf(std::span<const std::uint8_t> data);

}  // namespace orvane::sync::update
