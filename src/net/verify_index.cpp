/*
 * Loads a saved index of file stamps and SHA-1s, answers whether a file still matches its entry,
 * and writes the next index. Load checks the closing checksum before it parses a line, then fills
 * a map whose keys and lines are views into the one text buffer it read. A line returned by
 * Vouches can go straight to AddVouched, which keeps only the view until Save copies it, so the
 * loaded index has to live that long. IndexLines keeps its text starting with the header, which
 * Take relies on when it joins two of them.
 */
#include "net/verify_index.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "net/sha1.hpp"
#include "platform/atomic_file.hpp"
#include "util/hex.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// Text, one file a line, so a damaged index is easy to look at; the last line
// holds the SHA-1 of everything before it, so a cut or changed one is refused.
constexpr std::string_view kHeader = "orvane-index 1\n";
constexpr std::string_view kEnd = "end ";
constexpr std::int64_t kMaxIndexBytes = 256 * 1024 * 1024;

void appendHex(std::string& out, const Sha1Digest& digest) {
  AppendHex(out, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

template <class T>
void appendNumber(std::string& out, T value) {
  // Room for the longest 64-bit values, 20 characters with a sign or without, so to_chars cannot
  // run out of space for the types used here.
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

// A newline in the path would split its entry in two, and Load refuses an entry without a path.
// Spaces are fine, since the path is the last field.
bool indexable(std::string_view path) {
  return !path.empty() && path.find('\n') == std::string_view::npos;
}

bool parseHex(std::string_view text, Sha1Digest& digest) {
  return DecodeHexInto(text, digest);
}

// Takes the next space-ended field off the front of `line`.
std::string_view field(std::string_view& line) {
  const auto space = line.find(' ');
  // With no space left the whole rest is the field and `line` becomes empty, so further calls give
  // empty fields, which parseNumber refuses.
  if (space == std::string_view::npos) {
    const auto all = line;
    line = {};
    return all;
  }
  const auto out = line.substr(0, space);
  line.remove_prefix(space + 1);
  return out;
}

template <class T>
bool parseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to fill the whole field: "12x" stops at the x and is refused, and so is a value
  // out of range for T.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

VerifyIndex VerifyIndex::Load(const std::string& file) {
  VerifyIndex index;
  auto stamp = platform::StatFile(file);
  if (!stamp) {
    // A missing index is an ordinary case and stays silent; only other failures are logged.
    if (!stamp.error().Is<platform::NotFound>())
      log::Warning("verification index not used: {}", stamp.error());
    return index;
  }
  if (stamp->size > kMaxIndexBytes) {
    log::Warning("verification index not used: {} is too large", file);
    return index;
  }
  // Read to the size the stamp gave, so a file growing meanwhile stays bounded.
  auto owned = std::make_unique<std::string>(static_cast<std::size_t>(stamp->size), '\0');
  std::ifstream in(file, std::ios::binary);
  in.read(owned->data(), stamp->size);
  const std::string& text = *owned;
  const auto damaged = [&](std::string_view why) {
    log::Warning("verification index not used: {}: {}", file, why);
    return VerifyIndex();
  };
  // Fewer bytes than the stamp promised means the file shrank or a read failed.
  if (in.gcount() != stamp->size) return damaged("unreadable");

  // Searched from the back, because a path such as "legend one" holds the same characters. The hex
  // digits after the real mark cannot.
  const auto endAt = text.rfind(kEnd);
  if (endAt == std::string::npos || !text.starts_with(kHeader)) return damaged("not an index");
  Sha1Digest recorded{};
  std::string_view tail = std::string_view(text).substr(endAt + kEnd.size());
  if (!tail.ends_with('\n') || !parseHex(tail.substr(0, tail.size() - 1), recorded))
    return damaged("no checksum");
  Sha1Hasher hasher;
  hasher.Update(std::string_view(text).substr(0, endAt));
  if (hasher.Finish() != recorded) return damaged("checksum does not match");

  // The header is 15 characters, holds no end mark and closes with a newline, so `endAt` is at
  // least 15 and the subtraction cannot wrap.
  std::string_view body = std::string_view(text).substr(kHeader.size(), endAt - kHeader.size());
  index.entries_.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')));
  while (!body.empty()) {
    const auto newline = body.find('\n');
    if (newline == std::string_view::npos) return damaged("cut line");
    const std::string_view whole = body.substr(0, newline + 1);
    std::string_view line = whole.substr(0, newline);
    body.remove_prefix(newline + 1);
    Entry entry;
    // && runs left to right, so the fields come off in the order Add writes them. After "<sha1> 5
    // 10 11 7 2 a b.txt" has given up six fields, `line` is "a b.txt", the path with its space.
    const bool ok = parseHex(field(line), entry.sha1) &&
                    parseNumber(field(line), entry.stamp.size) &&
                    parseNumber(field(line), entry.stamp.mtimeNs) &&
                    parseNumber(field(line), entry.stamp.ctimeNs) &&
                    parseNumber(field(line), entry.stamp.inode) &&
                    parseNumber(field(line), entry.stamp.device) && !line.empty();
    if (!ok) return damaged("unreadable entry");
    entry.line = whole;
    index.entries_.insert_or_assign(line, entry);
  }
  // Moving the pointer leaves the string where it is, so the views in `entries_` stay valid.
  index.text_ = std::move(owned);
  index.writtenNs_ = stamp->mtimeNs;
  return index;
}

std::optional<std::string_view> VerifyIndex::Vouches(std::string_view path,
                                                     const platform::FileStamp& stamp,
                                                     const Sha1Digest& sha1) const {
  const auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  const Entry& entry = it->second;
  // Both times must be strictly earlier than the index: with `writtenNs_` at 1000, a file stamped
  // 999 can pass and one stamped 1000 cannot.
  if (entry.sha1 == sha1 && entry.stamp == stamp && stamp.mtimeNs < writtenNs_ &&
      stamp.ctimeNs < writtenNs_)
    return entry.line;
  return std::nullopt;
}

IndexLines::IndexLines() : text_(kHeader) {}

void IndexLines::Add(std::string_view path, const platform::FileStamp& stamp,
                     const Sha1Digest& sha1) {
  if (!indexable(path)) return;
  appendHex(text_, sha1);
  for (const std::int64_t number : {stamp.size, stamp.mtimeNs, stamp.ctimeNs}) {
    text_ += ' ';
    appendNumber(text_, number);
  }
  for (const std::uint64_t number : {stamp.inode, stamp.device}) {
    text_ += ' ';
    appendNumber(text_, number);
  }
  text_ += ' ';
  text_ += path;
  text_ += '\n';
  ++files_;
}

void IndexLines::AddVouched(std::string_view line) {
  vouched_.push_back(line);
  ++files_;
}

void IndexLines::Take(IndexLines& other) {
  // Skips the other header, so the joined text has just one. `other` is cut back to its own header
  // below and can take lines again.
  text_.append(other.text_, kHeader.size());
  vouched_.insert(vouched_.end(), other.vouched_.begin(), other.vouched_.end());
  files_ += other.files_;
  other.text_.resize(kHeader.size());
  other.vouched_.clear();
  other.files_ = 0;
}

Result<> IndexLines::Save(const std::string& file) && {
  if (!vouched_.empty()) {
    // Only then: reserving a little more than a large text holds doubles its room.
    std::size_t size = text_.size();
    for (const auto line : vouched_) size += line.size();
    // 41 is the 40 hex digits of a 20-byte SHA-1 and the closing newline.
    text_.reserve(size + kEnd.size() + 41);
    for (const auto line : vouched_) text_ += line;
    vouched_ = {};
  }
  // Hashed before the end mark is added, because Load hashes just the text in front of that mark.
  // Afterwards the text holds its trailer and can take no more lines, hence the && on Save.
  Sha1Hasher hasher;
  hasher.Update(text_);
  const Sha1Digest checksum = hasher.Finish();
  text_ += kEnd;
  appendHex(text_, checksum);
  text_ += '\n';
  // Not synced: an index a crash damaged fails its checksum and only costs
  // one full hashing.
  return platform::ReplaceFileAtomically(file, text_, 0644, platform::Durability::Unsynced);
}

}  // namespace orvane::net
