/*
 * Replaces a file by writing a randomly named sibling and renaming it over the target. Once the
 * temporary exists, a failure at a later step unlinks it and returns an error carrying the stage.
 * The name check and the writer share the mark and the digit count, so a change to the name's form
 * must reach both.
 */
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/file_system.hpp"

namespace orvane::platform {

namespace {
Error sysError(AtomicWriteStage stage, std::string_view what, const std::filesystem::path& p) {
  return SystemError(what, p.string(), errno).With(stage);
}

// A temporary is named .<target's name>.tmp-<16 hexadecimal digits>.
constexpr std::string_view kTemporaryMark = ".tmp-";
// A 64-bit number takes 64 / 4 = 16 hexadecimal digits; randomSuffix pads with zeros to keep that
// width.
constexpr std::size_t kSuffixDigits = 16;

std::string randomSuffix() {
  // One generator per thread, so concurrent writers need no lock.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}
}  // namespace

bool IsReplacementTemporary(std::string_view fileName) {
  // A dot and at least one character of the target's name come first.
  if (fileName.size() < 2 + kTemporaryMark.size() + kSuffixDigits || fileName.front() != '.')
    return false;
  // In ".a.tmp-0123456789abcdef" (23 characters) the digits start at 23 - 16 = 7 and the mark at 7
  // - 5 = 2. The size check above keeps both subtractions from wrapping.
  const auto digits = fileName.substr(fileName.size() - kSuffixDigits);
  const auto mark = fileName.substr(fileName.size() - kSuffixDigits - kTemporaryMark.size(),
                                    kTemporaryMark.size());
  return mark == kTemporaryMark && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Result<> ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                               mode_t mode, Durability durability) {
  const auto temp = target.parent_path() / ("." + target.filename().string() +
                                            std::string(kTemporaryMark) + randomSuffix());
  // O_EXCL turns a name already taken into an error instead of writing into that file.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Fail(sysError(AtomicWriteStage::Create, "open", temp));
  // The umask must not widen or narrow what the caller asked for.
  if (::fchmod(fd, mode) != 0) {
    auto err = sysError(AtomicWriteStage::Create, "chmod", temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(err);
  }
  auto fail = [&](std::string_view what) {
    // Built first, because close and unlink may overwrite errno.
    auto err = sysError(AtomicWriteStage::Write, what, temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(err);
  };
  // write may take only part of the content, so `done` marks where the next call resumes. Empty
  // content skips the loop and leaves an empty file.
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write");
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename, or a crash could leave the target's name on content that never
  // reached the disk.
  if (durability == Durability::Synced && ::fsync(fd) != 0) return fail("sync");
  // Not routed through `fail`, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    auto err = sysError(AtomicWriteStage::Write, "close", temp);
    ::unlink(temp.c_str());
    return Fail(err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    auto err = sysError(AtomicWriteStage::Write, "rename", temp);
    ::unlink(temp.c_str());
    return Fail(err);
  }
  return {};
}

}  // namespace orvane::platform
