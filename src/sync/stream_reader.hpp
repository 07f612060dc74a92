// StreamReader: reads bytes out of a stream of file chunks, for consumers that
// want a byte reader (the self-update's patch applier reads the GetUpdate
// stream through it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sync/client.hpp"
#include "util/error.hpp"

namespace orvane::sync {

// Marks the end-of-data error a reader returns once its stream has ended.
struct EndOfData {};

Error EndOfDataError();
inline bool IsEndOfData(const Error& e) {
  return e.Is<EndOfData>();
}

class StreamReader {
 public:
  // Does not own the stream, which must outlive the reader.
  explicit StreamReader(FileDataStream& stream) : stream(&stream) {}

  // Copies up to buf.size() bytes of the held chunk, receiving the next chunk
  // when the held one is used up; one call never spans two chunks, and an
  // empty chunk reads as 0 bytes. At the stream's end: an EndOfData error.
  // A failed receive: "unable to read tsync response <cause>".
  Result<std::size_t> Read(std::span<char> buf);
  Result<std::size_t> Read(std::span<std::uint8_t> buf);

 private:
  FileDataStream* stream;
  std::size_t pos = 0;
  std::optional<std::string> buff;
};

}  // namespace orvane::sync
