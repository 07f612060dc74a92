// Ed25519 signatures of launcher releases, in one place for the launcher that
// checks them, the signing tool a community runs and the demo world's
// releases folder.
//
// A signature covers one canonical message that names what the release is for,
// so a correctly signed build cannot be offered for another platform,
// architecture or version (an older build replayed as a newer one):
//
//   "orvane-update-v1\n<platform>\n<arch>\n<major.minor.patch>\n<sha256 hex>\n"
//
// platform as the shell reports it ("windows", "linux", "darwin"), arch
// likewise ("amd64", "arm64"), the version in decimal, and the SHA-256 of the
// new executable in 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

#include "sync/tsync_pb.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

std::string UpdateMessage(std::string_view platform, std::string_view arch,
                          const pb::Version& version, std::string_view sha256);

// Whether a public key is configured (the build setting is not blank).
bool HasPublicKey(std::string_view publicKey);

// Checks `signature` over `message` with `publicKey`: a PEM "PUBLIC KEY" (line
// breaks optional) or the raw 32 bytes as 64 hexadecimal digits. Fails with
// "update is not signed", "update signature is not valid" or
// "invalid update public key: ...".
Result<> VerifyUpdateSignature(std::string_view publicKey, std::string_view message,
                               std::string_view signature);

struct UpdateKeyPair {
  std::string privatePem;  // PKCS#8, to be kept secret
  std::string publicPem;
  std::string publicHex;  // the raw 32 bytes, the form ORVANE_UPDATE_PUBLIC_KEY takes
};
Result<UpdateKeyPair> GenerateUpdateKeyPair();

// Signs `message` with an Ed25519 private key (PKCS#8 PEM).
Result<std::string> SignUpdate(std::string_view privatePem, std::string_view message);

// What a sync service answers about a signed release, as the signing tool
// writes it and the demo world's releases folder reads it: one "name value"
// line each for platform, arch, version, sha256 and signature (hex).
struct SignedRelease {
  std::string platform, arch;
  pb::Version version;
  std::string sha256;     // 32 bytes
  std::string signature;  // 64 bytes
};

// Hashes `executable` and signs it for the platform, arch and version.
Result<SignedRelease> SignRelease(std::string_view privatePem, std::string_view platform,
                                  std::string_view arch, const pb::Version& version,
                                  std::string_view executable);
std::string FormatSignedRelease(const SignedRelease& release);
Result<SignedRelease> ParseSignedRelease(std::string_view text);

}  // namespace orvane::sync::update
