// How much of a response body the launcher holds in memory. Bodies that go
// to a file stream through; these bound the ones that are kept whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::net {

// What an ErrHttpCode keeps of a failing response's body; the rest is not read.
inline constexpr std::size_t kMaxErrorBody = 64 * 1024;

// The largest JSON document decoded from a response. The largest one the
// launcher fetches, an asset index, is about 400 KB.
inline constexpr std::size_t kMaxJsonDocument = 16 * 1024 * 1024;

// Appends `bytes` to `out`, or fails with "response body exceeds <limit>
// bytes" when `out` would grow beyond `limit`.
Result<> AppendWithin(std::string& out, std::string_view bytes, std::size_t limit);

}  // namespace orvane::net
