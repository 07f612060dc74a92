// What the last preparation of a game folder found right: per file its stamp
// and the SHA-1 it was checked against. A file whose stamp is unchanged is
// taken as verified without reading it. Entries whose times are not before
// the index's own write time are not trusted: a change in the same clock tick
// as the write could otherwise keep its old stamp.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/download_info.hpp"
#include "platform/file_stamp.hpp"
#include "util/error.hpp"

namespace orvane::net {

// One file as a preparation found it right.
struct IndexedFile {
  std::string path;
  platform::FileStamp stamp;
  Sha1Digest sha1{};
};

class VerifyIndex {
 public:
  // The index saved at `file`; empty when it is missing or damaged, so that
  // every file is hashed.
  static VerifyIndex Load(const std::string& file);

  // Whether an entry for `path` exists at all: only then is a stat worth it.
  bool Knows(const std::string& path) const { return entries_.contains(path); }
  // Whether `path`, as `stamp` shows it now, was found to hold `sha1`.
  bool Vouches(const std::string& path, const platform::FileStamp& stamp,
               const Sha1Digest& sha1) const;
  std::size_t Size() const { return entries_.size(); }
  // Whether saving `files` (one entry per path) would write what this index holds.
  bool Holds(const std::vector<IndexedFile>& files) const;

 private:
  struct Entry {
    platform::FileStamp stamp;
    Sha1Digest sha1{};
    bool operator==(const Entry&) const = default;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::int64_t writtenNs_ = 0;  // the loaded file's own modification time
};

// Replaces `file` as a whole with an index of `files`. A path that the line
// format cannot hold is left out, so that file is simply hashed every time.
Result<> SaveVerifyIndex(const std::string& file, const std::vector<IndexedFile>& files);

}  // namespace orvane::net
