// Fetching a file beside its final name: the bytes go to ".<name>.part" in the
// same folder and are moved onto the name only once their SHA-1 is right, so
// a file under its final name is never cut short, whatever stops the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/download_info.hpp"
#include "platform/beneath.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

// Files at least this large keep what arrived when a fetch breaks off, and
// the next try asks only for the rest.
inline constexpr std::int64_t kResumableSize = 1024 * 1024;

// Payload of a try that fetched bytes whose SHA-1 is not the one asked for.
struct DigestMismatch {};

// ".<name>.part" in the folder of `path`.
std::string PartPathOf(const std::string& path);

// The name of the file that `fileName` (".<name>.part" or its
// ".<name>.part.validator") was fetched for; empty when it is neither.
std::string PartOwnerName(std::string_view fileName);

// Fetches `url` for `file` up to four times, 50 ms apart. Over HTTP (an empty
// `downloader`) the body is hashed as it arrives and a large file resumes
// where the previous try stopped (Range guarded by If-Range with the
// server's ETag or Last-Modified, kept beside the part); a server that
// answers with the whole body is taken from the start. An own downloader
// writes into the part file, which hashes the bytes as they come and puts
// them on storage before the rename. `size` (0: unknown) bounds the body; an
// own downloader that sends more fails as content with the wrong digest.
// The part, its validator and the rename follow no link below `file`'s root.
Result<> FetchVerified(const Context& ctx, const std::string& url,
                       const platform::PathBeneath& file, const Sha1Digest& sha1, std::int64_t size,
                       const Downloader& downloader);

}  // namespace orvane::net
