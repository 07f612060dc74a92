/*
 * Parses Fabric ids, writes the installer archive and reads the loader profile from disk. Loading
 * a version uses the three functions in that order, with the installer run between the last two
 * when the profile is missing. They share no state; each reports failure through its Result.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "game/meta/fabric.hpp"
#include "game/meta/paths.hpp"
#include "platform/atomic_file.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {

// A scanner for "fabric-loader-%d.%d.%d-%d.%d.%d": literal parts must match
// exactly, each number may carry a sign, text after the sixth is ignored.
class IdScanner {
 public:
  // Keeps a view, so the scanned text must outlive the scanner. Both scanning methods advance the
  // same position.
  explicit IdScanner(std::string_view in) : in_(in) {}

  // Characters matched before a mismatch stay consumed, so a scan cannot be resumed after a
  // failure; ParseFabricId stops at the first one.
  Result<> literal(std::string_view text) {
    for (char c : text) {
      if (pos_ >= in_.size()) return Fail("unexpected EOF");
      if (in_[pos_] != c) return Fail("input does not match format");
      ++pos_;
    }
    return {};
  }

  Result<long long> number() {
    while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t')) ++pos_;
    if (pos_ >= in_.size()) return Fail("unexpected EOF");
    const std::size_t start = pos_;
    // The dash between the two versions is consumed as a literal first. In 0.14.9-1.19.2 the
    // fourth number is therefore 1, while 0.14.9--1.19.2 would give -1.
    if (in_[pos_] == '+' || in_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    if (pos_ == digits) return Fail("expected integer");
    std::string_view token = in_.substr(start, pos_ - start);
    std::string_view unsignedPart = token;
    // std::from_chars accepts a leading minus but not a plus.
    if (unsignedPart.front() == '+') unsignedPart.remove_prefix(1);
    long long value = 0;
    auto [end, ec] =
        std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    if (ec != std::errc() || end != unsignedPart.data() + unsignedPart.size())
      return Fail("parsing {:?}: value out of range", token);
    return value;
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<std::tuple<std::string, std::string>> ParseFabricId(std::string_view id) {
  IdScanner scan(id);
  long long n[6] = {};
  const char* separators[6] = {"fabric-loader-", ".", ".", "-", ".", "."};
  for (int i = 0; i < 6; ++i) {
    if (auto ok = scan.literal(separators[i]); !ok) return Fail(ok.error());
    auto v = scan.number();
    if (!v) return Fail(v.error());
    n[i] = *v;
  }
  // Printing the numbers again drops plus signs and leading zeros: 1.019.2 comes out as 1.19.2.
  return std::make_tuple(fmt::format("{}.{}.{}", n[0], n[1], n[2]),
                         fmt::format("{}.{}.{}", n[3], n[4], n[5]));
}

Result<> ExtractFabricInstaller(const std::string& root, std::string_view installerJar) {
  const auto path = JoinPath({root, "fabric-installer.jar"});
  struct stat st {};
  // A file already there is kept whatever its content. A directory of that name cannot serve as
  // the archive and is reported as a failed open.
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return {};
    Error cause = Errorf("open {}: {}", path, std::strerror(EISDIR));
    return Fail(Wrap(cause, "unable to crate fabric installer: {}", cause));
  }
  // Written under a temporary name and renamed, so a present installer is
  // always a whole one.
  auto written = platform::ReplaceFileAtomically(path, installerJar, 0666);
  if (!written) {
    // The stage attached to the error tells a file that could not be created from a failure later
    // in the write, and so picks the message.
    const auto* stage = written.error().Find<platform::AtomicWriteStage>();
    if (stage != nullptr && *stage == platform::AtomicWriteStage::Create)
      return Fail(Wrap(written.error(), "unable to crate fabric installer: {}", written.error()));
    return Fail(Wrap(written.error(), "unable to extract fabric installer: {}", written.error()));
  }
  return {};
}

Result<JSONFabric> LoadFabricProfile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Error cause = Errorf("open {}: {}", path, std::strerror(errno));
    return Fail(Wrap(cause, "can't open fabric meta: {}", cause));
  }
  std::string text;
  char buffer[1 << 14];
  Result<> read;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before data arrives; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept rather than returned at once, so the descriptor is still closed; the text is built
      // now because close may change errno.
      read = Fail("read {}: {}", path, std::strerror(errno));
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // The content has been read by now, so a failed close is logged without failing the load.
  if (::close(fd) != 0) log::Error("close {}: {}", path, std::strerror(errno));
  if (!read) return Fail(Wrap(read.error(), "unable to decode fabric meta: {}", read.error()));
  auto profile = json::Decode<JSONFabric>(text);
  if (!profile)
    return Fail(Wrap(profile.error(), "unable to decode fabric meta: {}", profile.error()));
  return profile;
}

}  // namespace orvane::meta
