// The digests of libraries a profile names without one (only "name" and
// "url", as older Fabric profiles and the Forge family do): a Maven
// repository publishes each artifact's SHA-1 beside it, at the artifact's
// address with ".sha1" appended.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "game/meta/hash_sha1.hpp"
#include "game/meta/library.hpp"
#include "game/meta/rules.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// A published digest is 40 hexadecimal digits, sometimes followed by the
// file's name: anything much longer is not one.
inline constexpr std::size_t kMaxPublishedDigest = 1024;
inline constexpr std::chrono::seconds kPublishedDigestTime{15};

// The SHA-1 the repository publishes beside `artifactURL`, fetched within
// kPublishedDigestTime and kMaxPublishedDigest bytes.
Result<HashSha1> FetchPublishedSha1(const Context& ctx, const std::string& artifactURL);

// Gives each file this system takes from `libraries` (the jars and native
// archives of the libraries the rules allow) that has an address but no
// digest the digest its repository publishes (asked for once per run).
// Fails naming the library when one cannot be had: such a file could be
// neither verified nor fetched.
Result<> FillPublishedDigests(const Context& ctx, std::vector<JSONVanillaLibrary>& libraries,
                              const RuleEnvironment& rules);

}  // namespace orvane::meta
