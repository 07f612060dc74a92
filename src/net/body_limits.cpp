/*
 * Appends a piece of a body whole or not at all.
 */
#include "net/body_limits.hpp"

#include <algorithm>

namespace orvane::net {

Result<> AppendWithin(std::string& out, std::string_view bytes, std::size_t limit) {
  // Subtracting from the limit avoids an overflowing sum. With limit 10 and 8 bytes held, 2 more
  // fit and 3 fail.
  if (bytes.size() > limit - std::min(out.size(), limit))
    return Fail("response body exceeds {} bytes", limit);
  out.append(bytes);
  return {};
}

}  // namespace orvane::net
