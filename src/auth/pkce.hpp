// The random values of one sign-in attempt: the anti-forgery state (a
// version-4 UUID) and the PKCE verifier with its S256 challenge.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::auth {

// A random version-4 UUID in its 36-character text form.
Result<std::string> GenerateStateValue();

// 32 random bytes as unpadded base64url: 43 characters of RFC 7636's alphabet.
Result<std::string> GenerateCodeVerifier();

// base64url(SHA-256(verifier)) without padding: the "S256" challenge.
std::string CodeChallengeS256(std::string_view verifier);

// Compares two texts in time that depends only on their lengths, so that a
// forged state value cannot be guessed byte by byte.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace orvane::auth
