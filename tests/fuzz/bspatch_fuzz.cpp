// libFuzzer target for the bsdiff patch reader. An input is
//   2 bytes: old length L (little-endian, at most 4096)
//   1 byte:  read size of the patch source (1..256; 0 means whole reads)
//   L bytes: the old content
//   rest:    the patch
// Any result is fine; crashes, leaks, hangs and oversized allocations are not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "sync/update/bspatch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::sync;
  if (size < 3) return 0;
  const std::size_t oldLen = std::min<std::size_t>(data[0] | data[1] << 8, 4096);
  const std::size_t step = data[2] == 0 ? SIZE_MAX : data[2];
  data += 3;
  size -= 3;
  if (oldLen > size) return 0;
  const std::span<const std::uint8_t> old(data, oldLen);
  const std::span<const std::uint8_t> patch(data + oldLen, size - oldLen);
  std::size_t pos = 0;
  update::ByteReader reader = [&](std::span<std::uint8_t> buf) -> orvane::Result<std::size_t> {
    if (pos >= patch.size()) return orvane::Fail(EndOfDataError());
    const std::size_t n = std::min({buf.size(), step, patch.size() - pos});
    std::memcpy(buf.data(), patch.data() + pos, n);
    pos += n;
    return n;
  };
  auto out = update::ApplyPatch(old, reader);
  (void)out;
  return 0;
}
