#include "net/part_writer.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

namespace fs = std::filesystem;
using platform::File;

constexpr std::size_t kReadBlock = 256 * 1024;

Result<> makeFoldersOf(const platform::PathBeneath& place) {
  if (auto made = platform::MakeDirs(place.root); !made) return made;
  const fs::path folder = place.path.parent_path();
  if (folder.lexically_normal() == place.root.lexically_normal() || folder.empty()) return {};
  return platform::MakeDirsBeneath(place.root, folder);
}

Result<File> openPart(const platform::PathBeneath& place, File::Access access) {
  const std::string path = place.path.string();
  auto file = File::OpenBeneath(place.root, place.path, access);
  // A link at a part's name is never the launcher's: it goes, its target stays,
  // or the file could never be fetched again. One on the way is refused.
  if (!file && file.error().Is<platform::LinkRefused>() &&
      platform::RemoveBeneath(place.root, place.path))
    file = File::OpenBeneath(place.root, place.path, access);
  if (!file && file.error().Is<platform::NotFound>()) {
    if (auto made = makeFoldersOf(place); !made)
      return Fail(Wrap(made.error(), "unable to create dir for {} path: {}", path, made.error()));
    file = File::OpenBeneath(place.root, place.path, access);
  }
  if (!file) return Fail(Wrap(file.error(), "unable to create file {}: {}", path, file.error()));
  return file;
}

}  // namespace

Result<PartWriter> PartWriter::Open(const platform::PathBeneath& place, std::int64_t limit) {
  auto file = openPart(place, File::Access::ReadWrite);
  if (!file) return Fail(file.error());
  return PartWriter(std::move(*file), place, limit);
}

Result<PartWriter> PartWriter::Create(const platform::PathBeneath& place, std::int64_t limit) {
  const std::string path = place.path.string();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(place.path, ec))) {
    log::Info("{} is already exists. overriding", path);
  } else if (ec && ec != std::errc::no_such_file_or_directory) {
    const Error cause = platform::SystemError("stat", path, ec);
    return Fail(Wrap(cause, "unable to stat {} path: {}", path, cause));
  }
  auto file = openPart(place, File::Access::Truncate);
  if (!file) return Fail(file.error());
  return PartWriter(std::move(*file), place, limit);
}

PartWriter::PartWriter(File file, platform::PathBeneath place, std::int64_t limit)
    : file_(std::move(file)),
      place_(std::move(place)),
      path_(place_.path.string()),
      limit_(limit) {}

PartWriter::PartWriter(PartWriter&& other) noexcept
    : file_(std::move(other.file_)),
      place_(std::move(other.place_)),
      path_(std::move(other.path_)),
      limit_(other.limit_),
      hasher_(std::move(other.hasher_)),
      size_(other.size_),
      overflowed_(other.overflowed_) {}

PartWriter::~PartWriter() = default;

Result<std::int64_t> PartWriter::StoredSize() const {
  return file_.Size();
}

bool PartWriter::KeepFirst(std::int64_t length) {
  Sha1Hasher kept;
  std::string block(kReadBlock, '\0');
  std::int64_t at = 0;
  while (at < length) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - at, static_cast<std::int64_t>(block.size())));
    auto got = file_.ReadAt(std::span<char>(block.data(), want), at);
    if (!got || *got == 0) return false;
    kept.Update(std::string_view(block.data(), *got));
    at += static_cast<std::int64_t>(*got);
  }
  if (!file_.Seek(length)) return false;
  hasher_ = std::move(kept);
  size_ = length;
  return true;
}

Result<> PartWriter::Restart() {
  if (auto cut = file_.Resize(0); !cut) return cut;
  if (auto moved = file_.Seek(0); !moved) return moved;
  hasher_.Reset();
  size_ = 0;
  return {};
}

Result<> PartWriter::Write(std::string_view bytes) {
  if (limit_ > 0 && size_ + static_cast<std::int64_t>(bytes.size()) > limit_) {
    overflowed_ = true;
    return Fail("more than the expected {} bytes", limit_);
  }
  if (auto written = file_.Write(bytes); !written) return written;
  hasher_.Update(bytes);
  size_ += static_cast<std::int64_t>(bytes.size());
  return {};
}

Result<> PartWriter::Sync() {
  return file_.Sync();
}

void PartWriter::Close() {
  if (!file_.Close()) log::Info("unable to close fp for {}", path_);
}

void PartWriter::Discard() {
  Close();
  (void)platform::RemoveBeneath(place_.root, place_.path);
}

Sha1Digest PartWriter::Digest() {
  return hasher_.Finish();
}

}  // namespace orvane::net
