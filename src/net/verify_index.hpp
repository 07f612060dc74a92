// What the last preparation of a game folder found right: per file its stamp
// and the SHA-1 it was checked against. A file whose stamp is unchanged is
// taken as verified without reading it. Entries whose times are not before
// the index's own write time are not trusted: a change in the same clock tick
// as the write could otherwise keep its old stamp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/download_info.hpp"
#include "platform/file_stamp.hpp"
#include "util/error.hpp"

namespace orvane::net {

class VerifyIndex {
 public:
  // The index saved at `file`; empty when it is missing or damaged, so that
  // every file is hashed.
  static VerifyIndex Load(const std::string& file);

  // Whether an entry for `path` exists at all: only then is a stat worth it.
  bool Knows(std::string_view path) const { return entries_.contains(path); }
  // The index's own line for `path` when, as `stamp` shows it now, the file
  // was found to hold `sha1`; nothing otherwise. The line lives as long as
  // the index.
  std::optional<std::string_view> Vouches(std::string_view path, const platform::FileStamp& stamp,
                                          const Sha1Digest& sha1) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    platform::FileStamp stamp;
    Sha1Digest sha1{};
    std::string_view line;  // with its newline
  };
  // The loaded file: entries point into it, so it stays where it is when the
  // index moves.
  std::unique_ptr<const std::string> text_;
  std::unordered_map<std::string_view, Entry> entries_;
  std::int64_t writtenNs_ = 0;  // the loaded file's own modification time
};

// A new index, line by line, as files are found right (in any order; the
// last line of a path wins). Lines are formatted as they come, so the work
// spreads over the threads that find the files.
class IndexLines {
 public:
  IndexLines();

  // A path the line format cannot hold is left out: that file is simply
  // hashed every time.
  void Add(std::string_view path, const platform::FileStamp& stamp, const Sha1Digest& sha1);
  // A line a VerifyIndex vouched with, taken as it is; that index must
  // outlive Save.
  void AddVouched(std::string_view line);
  // Takes over the lines of `other`, which is left empty.
  void Take(IndexLines& other);
  // How many lines were added.
  std::size_t Files() const { return files_; }

  // Replaces `file` as a whole with the index of these lines.
  Result<> Save(const std::string& file) &&;

 private:
  std::string text_;  // the header, then one line per file added
  std::vector<std::string_view> vouched_;
  std::size_t files_ = 0;
};

}  // namespace orvane::net
