/*
 * Serves bytes from one held chunk at a time, with pos marking how much of it has been handed out.
 */
#include "sync/stream_reader.hpp"

#include <algorithm>
#include <cstring>

namespace orvane::sync {

Error EndOfDataError() {
  return Error("EOF").With(EndOfData{});
}

Result<std::size_t> StreamReader::Read(std::span<char> buf) {
  if (!buff || pos >= buff->size()) {
    auto next = stream->Recv();
    if (!next) return Fail(Wrap(next.error(), "unable to read tsync response {}", next.error()));
    if (!*next) return Fail(EndOfDataError());
    buff = std::move(*(*next)->mutable_buff());
    pos = 0;
  }
  // With 10 bytes held, pos at 8 and room for 4, this copies 2; the next call receives a new
  // chunk.
  const std::size_t n = std::min(buff->size() - pos, buf.size());
  if (n > 0) std::memcpy(buf.data(), buff->data() + pos, n);
  pos += n;
  return n;
}

Result<std::size_t> StreamReader::Read(std::span<std::uint8_t> buf) {
  return Read(std::span<char>(reinterpret_cast<char*>(buf.data()), buf.size()));
}

}  // namespace orvane::sync
