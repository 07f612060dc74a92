#include "net/part_fetch.hpp"

#include <charconv>
#include <filesystem>
#include <optional>

#include "net/byte_sink.hpp"
#include "net/part_writer.hpp"
#include "net/request.hpp"
#include "net/retry.hpp"
#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "util/ascii.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

// A validator longer than this is not one a server sends; it is not kept.
constexpr std::size_t kMaxValidator = 1024;

constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kValidatorSuffix = ".validator";

using platform::File;
using platform::PathBeneath;

PathBeneath validatorOf(const PathBeneath& part) {
  return part.With(part.path.string() + std::string(kValidatorSuffix));
}

void remove(const PathBeneath& file) {
  (void)platform::RemoveBeneath(file.root, file.path);
}

void discard(const PathBeneath& part) {
  remove(part);
  remove(validatorOf(part));
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// What the headers of the final response said.
struct ResponseHead {
  long status = 0;
  std::string etag;
  std::string lastModified;
  std::optional<std::int64_t> rangeStart;  // of "Content-Range: bytes <start>-<end>/<total>"

  void Take(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      *this = {};
      const auto space = line.find(' ');
      if (space != std::string_view::npos) {
        const auto code = line.substr(space + 1, 3);
        std::from_chars(code.data(), code.data() + code.size(), status);
      }
      return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const auto name = line.substr(0, colon);
    const auto value = trim(line.substr(colon + 1));
    if (value.size() > kMaxValidator) return;
    if (EqualsNoCase(name, "etag")) {
      etag = value;
    } else if (EqualsNoCase(name, "last-modified")) {
      lastModified = value;
    } else if (EqualsNoCase(name, "content-range") && value.starts_with("bytes ")) {
      const auto range = value.substr(6);
      std::int64_t start = 0;
      auto [end, ec] = std::from_chars(range.data(), range.data() + range.size(), start);
      if (ec == std::errc() && end != range.data() + range.size() && *end == '-')
        rangeStart = start;
    }
  }

  // What If-Range can use: a strong ETag, else the date.
  std::string Validator() const {
    if (!etag.empty() && !etag.starts_with("W/")) return etag;
    return lastModified;
  }
};

std::string readValidator(const PathBeneath& part) {
  const PathBeneath validator = validatorOf(part);
  auto file = File::OpenBeneath(validator.root, validator.path, File::Access::Read);
  if (!file) return {};
  std::string text(kMaxValidator + 1, '\0');
  auto got = file->Read(text);
  if (!got || *got == 0 || *got > kMaxValidator) return {};
  text.resize(*got);
  return text;
}

// Kept without syncing: a validator cut short by a crash only makes the
// server send the whole file again.
void writeValidator(const PathBeneath& part, const std::string& validator) {
  const PathBeneath path = validatorOf(part);
  if (validator.empty()) {
    remove(path);
    return;
  }
  auto file = File::OpenBeneath(path.root, path.path, File::Access::Truncate, 0644);
  if (file && !file->Write(validator)) remove(path);
}

// Puts one HTTP try into the part file: after what an earlier try kept when
// the server answers the range, otherwise from the start.
class HttpPartSink : public ByteSink {
 public:
  HttpPartSink(PartWriter& part, bool resumable) : part_(part), resumable_(resumable) {}

  void TakeHeader(std::string_view line) { head_.Take(line); }

  Result<> Write(std::string_view bytes) override {
    if (!started_) {
      if (auto began = begin(); !began) return began;
    }
    auto written = part_.Write(bytes);
    if (!written && !part_.Overflowed()) return Fail("write: {}", written.error());
    return written;
  }

  // After a successful response: the digest of the whole part.
  Result<Sha1Digest> Finish() {
    if (!started_) {
      if (auto began = begin(); !began) return Fail(began.error());
    }
    return part_.Digest();
  }

 private:
  Result<> begin() {
    started_ = true;
    const std::int64_t kept = part_.Size();
    if (kept > 0 && head_.status == 206) {
      if (head_.rangeStart != kept) {
        // Resuming cannot work with this server: the next try asks for all.
        if (auto emptied = part_.Restart(); !emptied) return emptied;
        writeValidator(part_.Place(), "");
        return Fail("the server resumed at the wrong place");
      }
      log::Debug("{}: resumed after {} bytes", part_.Path(), kept);
      return {};
    }
    // The whole body follows: what was kept goes.
    if (kept > 0) {
      if (auto emptied = part_.Restart(); !emptied) return emptied;
    }
    if (resumable_) writeValidator(part_.Place(), head_.Validator());
    return {};
  }

  PartWriter& part_;
  bool resumable_;
  ResponseHead head_;
  bool started_ = false;
};

// One HTTP try into the part file; the digest of its whole content.
Result<Sha1Digest> fetchHttp(const Context& ctx, const std::string& url, const PathBeneath& place,
                             std::int64_t size) {
  const std::string path = place.path.string();
  auto opened = PartWriter::Open(place, size);
  if (!opened) return Fail(opened.error());
  PartWriter& part = *opened;
  auto stored = part.StoredSize();
  if (!stored) return Fail(Wrap(stored.error(), "unable to stat {}: {}", path, stored.error()));
  const bool resumable = size >= kResumableSize;
  const std::string validator = *stored > 0 && resumable ? readValidator(place) : "";
  const bool keep = !validator.empty() && (size <= 0 || *stored < size) && part.KeepFirst(*stored);
  // What an earlier run left is of no use: a shorter body must not keep its tail.
  if (!keep && *stored > 0) {
    if (auto emptied = part.Restart(); !emptied)
      return Fail(Wrap(emptied.error(), "unable to create file {}: {}", path, emptied.error()));
  }

  std::vector<std::string> headers;
  if (part.Size() > 0) {
    headers.push_back(fmt::format("Range: bytes={}-", part.Size()));
    headers.push_back("If-Range: " + validator);
  }
  HttpPartSink sink(part, resumable);
  auto fetched = GetRequest(ctx, url, sink, std::move(headers),
                            [&sink](std::string_view line) { sink.TakeHeader(line); });
  if (!fetched) {
    // A range the server cannot serve means the kept part is of no use.
    const auto* code = fetched.error().Find<ErrHttpCode>();
    if (!resumable || (code != nullptr && code->Code == 416)) discard(place);
    return Fail(Wrap(fetched.error(), "request failed: {}", fetched.error()));
  }
  return sink.Finish();
}

Error digestMismatch() {
  return Error("sha1 doesn't match").With(DigestMismatch{});
}

// One try with an own downloader, which streams into the part file. A
// downloader that sends more than `size` bytes cannot have sent the file.
Result<Sha1Digest> fetchWith(const Downloader& downloader, const Context& ctx,
                             const std::string& url, const PathBeneath& place, std::int64_t size) {
  const std::string path = place.path.string();
  auto created = PartWriter::Create(place, size);
  if (!created) return Fail(created.error());
  PartWriter& part = *created;
  auto fetched = downloader(ctx, url, part);
  if (!fetched || part.Overflowed()) {
    part.Discard();
    return Fail(part.Overflowed() ? digestMismatch() : fetched.error());
  }
  if (auto synced = part.Sync(); !synced) {
    part.Close();
    return Fail(Wrap(synced.error(), "unable to sync file {}: {}", path, synced.error()));
  }
  part.Close();
  return part.Digest();
}

}  // namespace

std::string PartPathOf(const std::string& path) {
  // As text, not path objects: this runs for every file fetched.
  constexpr std::string_view separators =
      std::filesystem::path::preferred_separator == '/' ? "/" : "/\\";
  const auto slash = path.find_last_of(separators);
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string part;
  part.reserve(path.size() + 1 + kPartSuffix.size());
  part.append(path, 0, name).append(".").append(path, name).append(kPartSuffix);
  return part;
}

std::string PartOwnerName(std::string_view fileName) {
  if (fileName.ends_with(kValidatorSuffix)) fileName.remove_suffix(kValidatorSuffix.size());
  if (!fileName.starts_with('.') || !fileName.ends_with(kPartSuffix)) return {};
  fileName.remove_prefix(1);
  fileName.remove_suffix(kPartSuffix.size());
  return std::string(fileName);
}

Result<> FetchVerified(const Context& ctx, const std::string& url, const PathBeneath& file,
                       const Sha1Digest& sha1, std::int64_t size, const Downloader& downloader) {
  const PathBeneath part = file.With(PartPathOf(file.path.string()));
  return TryUntilDone(ctx, 3, [&](const Context& attemptCtx) -> Result<> {
    auto digest = downloader ? fetchWith(downloader, attemptCtx, url, part, size)
                             : fetchHttp(attemptCtx, url, part, size);
    if (!digest) return Fail(digest.error());
    if (*digest != sha1) {
      discard(part);
      return Fail(digestMismatch());
    }
    if (auto placed = platform::RenameBeneath(file.root, part.path, file.path); !placed) {
      discard(part);
      return Fail(Wrap(placed.error(), "unable to move {} into place: {}", file.path.string(),
                       placed.error()));
    }
    if (size >= kResumableSize) remove(validatorOf(part));
    return {};
  });
}

}  // namespace orvane::net
