// Ed25519 signatures of launcher updates: the service signs the new
// executable's 32-byte SHA-256 and the build holds the public key, so an
// update is only applied when it comes from whoever holds the private key.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::sync::update {

// Whether a public key is configured (the build setting is not blank).
bool HasPublicKey(std::string_view publicKey);

// Checks `signature` over `sha256` with `publicKey`: a PEM "PUBLIC KEY" (line
// breaks optional) or the raw 32 bytes as 64 hexadecimal digits. Fails with
// "update is not signed", "update signature is not valid" or
// "invalid update public key: ...".
Result<> VerifyUpdateSignature(std::string_view publicKey, std::string_view sha256,
                               std::string_view signature);

}  // namespace orvane::sync::update
