// Fetching one file to disk and making sure it holds the expected SHA-1. A
// file that is already right is never fetched again, so the folder works as a
// cache between runs; such a file can also be decoded as JSON into a record.
#pragma once

#include <cstdint>
#include <string>

#include "net/download_info.hpp"
#include "net/json_target.hpp"
#include "platform/beneath.hpp"
#include "platform/file_stamp.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

// Makes sure `file` holds content with digest `sha1`: a file that already
// matches is kept, otherwise it is fetched with FetchVerified (`downloader`,
// or HTTP when empty; no link below the root followed); when no fetch gave
// the right content the file is removed. Then, when `cache` names a record,
// decodes the file into it. Twenty zero bytes as `sha1` mean no known digest:
// nothing is done at all.
Result<> DownloadWithValidation(const Context& ctx, const std::string& url,
                                const platform::PathBeneath& file, JsonTarget cache,
                                const Downloader& downloader, const Sha1Digest& sha1);

// Fetches `url` for `file` with FetchVerified (`downloader`, or HTTP when
// empty; `size` 0 when unknown). When no try gave the right content, whatever
// is at the path is removed (never through a link below the root), so a file
// there is either absent or right; the error is "unable to download <url>: ...".
Result<> Refetch(const Context& ctx, const std::string& url, const platform::PathBeneath& file,
                 const Sha1Digest& sha1, std::int64_t size, const Downloader& downloader);

// Whether the file at `path` has the digest `sha1`. A file that is not there
// is the normal case of a first install; one that cannot be read is logged.
bool FileHolds(const std::string& path, const Sha1Digest& sha1);

struct HashedFile {
  Sha1Digest digest{};
  std::int64_t bytes = 0;
  platform::FileStamp stamp;  // of the open file, before it was read
};

// The SHA-1 of the whole file, read in large blocks, with its stamp. Fails
// with a platform::NotFound payload when nothing is at `path`.
Result<HashedFile> HashFile(const std::string& path);

// The SHA-1 of the whole file, read in large blocks.
Result<Sha1Digest> FileSha1(const std::string& path);

bool IsZero(const Sha1Digest& digest);

}  // namespace orvane::net
