/*
 * Fills buffers with OpenSSL's random bytes and turns them into hexadecimal text, passing a
 * failure on to the caller.
 */
#include "util/random.hpp"

#include <openssl/rand.h>

#include <climits>
#include <vector>

namespace orvane {

Result<> FillRandom(std::span<unsigned char> out) {
  // RAND_bytes takes an int, so the size is checked before the cast.
  if (out.size() > INT_MAX || RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
    return Fail("no random bytes available");
  return {};
}

Result<std::string> RandomHex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (auto filled = FillRandom(bytes); !filled) return Fail(filled.error());
  std::string text;
  text.reserve(count * 2);
  // Always two digits: 0x0a gives "0a".
  for (unsigned char b : bytes) text += fmt::format("{:02x}", b);
  return text;
}

}  // namespace orvane
