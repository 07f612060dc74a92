// Random bytes from the operating system's generator for secrets (sign-in
// state, PKCE verifier, bridge token). A generator that fails is an error:
// no caller falls back to weaker bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "util/error.hpp"

namespace orvane {

// Fills `out`, or fails with "no random bytes available".
Result<> FillRandom(std::span<unsigned char> out);

// `count` random bytes as lower-case hexadecimal text.
Result<std::string> RandomHex(std::size_t count);

}  // namespace orvane
