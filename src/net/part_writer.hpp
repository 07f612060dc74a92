// The part file a fetch writes into. Every byte is hashed on its way to the
// file, so the digest of what was written is known without reading it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/byte_sink.hpp"
#include "net/sha1.hpp"
#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "util/error.hpp"

namespace orvane::net {

class PartWriter final : public ByteSink {
 public:
  // Opens `place` with what it holds, for the caller to keep (KeepFirst) or
  // drop (Restart): made 0666 (less the umask) when missing, with missing
  // folders (0755), never through a link below its root. A link at the name
  // itself is removed, its target kept. Writes that would make the file
  // longer than `limit` bytes (0: no limit) are refused.
  static Result<PartWriter> Open(const platform::PathBeneath& place, std::int64_t limit);

  // Opens `place` emptied, for a fetch that starts from nothing; a file
  // already there is logged. The same folders, mode and limit as Open.
  static Result<PartWriter> Create(const platform::PathBeneath& place, std::int64_t limit);

  PartWriter(PartWriter&& other) noexcept;
  PartWriter& operator=(PartWriter&&) = delete;
  ~PartWriter() override;

  const std::string& Path() const { return path_; }
  const platform::PathBeneath& Place() const { return place_; }

  // The bytes in the file as the writer sees them: kept and written.
  std::int64_t Size() const { return size_; }

  // The size of the file on disk.
  Result<std::int64_t> StoredSize() const;

  // Takes the first `length` bytes already in the file as written, hashing
  // them, so that writing goes on after them; false when they cannot be read.
  bool KeepFirst(std::int64_t length);

  // Empties the file and forgets what was written.
  Result<> Restart();

  // Fails with "more than the expected <limit> bytes" past the limit, else
  // with the system's error naming the path.
  Result<> Write(std::string_view bytes) override;

  // Whether a write was refused for going past the limit.
  bool Overflowed() const { return overflowed_; }

  // Puts the content on storage, so that a rename after it survives a crash.
  Result<> Sync();

  // Closes the file; a failure is logged. A writer not closed by then is
  // closed quietly when it goes.
  void Close();

  // Closes and deletes the file.
  void Discard();

  // The SHA-1 of the bytes in the file.
  Sha1Digest Digest();

 private:
  PartWriter(platform::File file, platform::PathBeneath place, std::int64_t limit);

  platform::File file_;
  platform::PathBeneath place_;
  std::string path_;
  std::int64_t limit_;
  Sha1Hasher hasher_;
  std::int64_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace orvane::net
