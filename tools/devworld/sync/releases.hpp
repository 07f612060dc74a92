// Launcher releases the demo sync service offers as updates, read from a folder:
//
//   <root>/<platform>/<major.minor.patch>  one launcher executable per version;
//                                          platform "windows", "linux" or "darwin"
//   <root>/<platform>/<version>.signed     the release's signature, as
//                                          orvane-update-signer printed it
//   <root>/update-key.pem                  optional Ed25519 private key (PKCS#8
//                                          PEM) that signs releases without a
//                                          .signed file, for this machine's
//                                          architecture
//
// At start the newest version of each platform is hashed (and its signature
// read or made), and a patch from every older version to it is made by the
// bsdiff program.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "sync/tsync_pb.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

struct Release {
  pb::Version version;
  std::string sha256;     // of the executable, 32 bytes
  std::string signature;  // Ed25519 (sync/update/signature.hpp); empty when unsigned
  std::map<std::string, std::string> patches;  // "1.2.3" (the older version) → patch
};

struct Releases {
  std::map<pb::Platform, Release> newest;

  const Release* Newest(pb::Platform platform) const;
};

// `bsdiff` is the program that makes the patches, looked up in PATH when it
// has no folder.
Result<Releases> LoadReleases(const std::filesystem::path& root,
                              const std::string& bsdiff = "bsdiff");

}  // namespace orvane::devworld
