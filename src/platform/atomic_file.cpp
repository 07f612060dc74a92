/*
 * Replaces a file in steps: create a temporary beside it, set its mode, write, sync if asked,
 * close, rename. The first failure skips the remaining steps, and ReplaceFileAtomically then
 * removes the temporary and marks the error with the stage reached. IsReplacementTemporary
 * recognises the names built there, so the mark, the digit count and randomSuffix have to change
 * together.
 */
#include "platform/atomic_file.hpp"

#include <algorithm>
#include <random>

#include "platform/beneath.hpp"
#include "platform/file.hpp"
#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace {
// A temporary is named .<target's name>.tmp-<16 hexadecimal digits>.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixDigits = 16;
constexpr std::size_t kReadBlock = 64 * 1024;

std::string randomSuffix() {
  // One generator per thread, seeded on its first use, so no lock is needed.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // Padded with zeros to the full width: 255 becomes 00000000000000ff.
  return fmt::format("{:016x}", rng());
}

Result<> writeAndPlace(File& file, const PathBeneath& target, const std::filesystem::path& temp,
                       std::string_view content, Durability durability) {
  if (auto written = file.Write(content); !written) return written;
  // Both sync and close come before the rename, so an error from either still finds the old file
  // in place.
  if (durability == Durability::Synced) {
    if (auto synced = file.Sync(); !synced) return synced;
  }
  if (auto closed = file.Close(); !closed) return closed;
  return RenameBeneath(target.root, temp, target.path);
}
}  // namespace

bool IsReplacementTemporary(std::string_view fileName) {
  // A dot and at least one character of the target's name come first.
  if (fileName.size() < 2 + kTemporaryMark.size() + kSuffixDigits || fileName.front() != '.')
    return false;
  // The shortest match is 23 characters: a dot, one character of a name, the 5 of the mark and 16
  // digits. Capital A to F do not match, as randomSuffix writes lower case.
  const auto digits = fileName.substr(fileName.size() - kSuffixDigits);
  const auto mark = fileName.substr(fileName.size() - kSuffixDigits - kTemporaryMark.size(),
                                    kTemporaryMark.size());
  return mark == kTemporaryMark && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return std::nullopt;
  std::string content;
  for (;;) {
    const std::size_t had = content.size();
    // Grows by a full block, then is cut to what arrived. A short read does not end the loop, only
    // one of 0 bytes does, and an error midway drops what was read so far.
    content.resize(had + kReadBlock);
    auto got = file->Read(std::span<char>(content.data() + had, kReadBlock));
    if (!got) return std::nullopt;
    content.resize(had + *got);
    if (*got == 0) return content;
  }
}

Result<> ReplaceFileAtomically(const PathBeneath& target, std::string_view content, unsigned mode,
                               Durability durability) {
  const auto temp =
      target.path.parent_path() / PathFromUtf8("." + target.path.filename().string() +
                                               std::string(kTemporaryMark) + randomSuffix());
  auto file = File::OpenBeneath(target.root, temp, File::Access::CreateNew, mode);
  if (!file) return Fail(std::move(file.error()).With(AtomicWriteStage::Create));
  // The mask must not widen or narrow what the caller asked for.
  auto done = file->SetMode(mode);
  // Chosen before `done` is reused for the write, so a failed SetMode is reported as Create.
  const auto stage = done ? AtomicWriteStage::Write : AtomicWriteStage::Create;
  if (done) done = writeAndPlace(*file, target, temp, content, durability);
  if (!done) {
    (void)file->Close();
    (void)RemoveBeneath(target.root, temp);
    return Fail(std::move(done.error()).With(stage));
  }
  return {};
}

}  // namespace orvane::platform
