/*
 * Prepares what a Fabric load needs from text and disk: the two versions inside an id, the
 * installer archive in the game root, and the decoded loader profile. ParseFabricId drives a small
 * scanner that walks the id once from left to right. The functions share no state, and failures
 * come back as Result values whose messages name the step that failed.
 */
#include <charconv>
#include <filesystem>

#include "game/meta/fabric.hpp"
#include "game/meta/paths.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file.hpp"
#include "platform/system_error.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {

// A scanner for "fabric-loader-%d.%d.%d-%d.%d.%d": literal parts must match
// exactly, each number may carry a sign, text after the sixth is ignored.
class IdScanner {
 public:
  // Keeps a view only, so the scanned text must outlive the scanner.
  explicit IdScanner(std::string_view in) : in_(in) {}

  // Consumes characters as they match, so a failure leaves the position in the middle of the
  // literal. The scanner is not meant to go on after an error.
  Result<> literal(std::string_view text) {
    for (char c : text) {
      if (pos_ >= in_.size()) return Fail("unexpected EOF");
      if (in_[pos_] != c) return Fail("input does not match format");
      ++pos_;
    }
    return {};
  }

  // Skips spaces and tabs, then takes an optional sign and at least one digit. It stops at the
  // first other character, which the next literal has to match.
  Result<long long> number() {
    while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t')) ++pos_;
    if (pos_ >= in_.size()) return Fail("unexpected EOF");
    const std::size_t start = pos_;
    if (in_[pos_] == '+' || in_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    if (pos_ == digits) return Fail("expected integer");
    std::string_view token = in_.substr(start, pos_ - start);
    std::string_view unsignedPart = token;
    // std::from_chars accepts a minus sign but not a plus, so a leading plus is dropped first:
    // "+5" is read as 5.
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

// Each separator is matched before its number. "fabric-loader-0.14.21-1.20.1" fills n with 0, 14,
// 21, 1, 20, 1 and returns "0.14.21" and "1.20.1". An id ending in "-1.20" fails with "unexpected
// EOF", as the last dot is missing. Printing the numbers again drops leading zeros and plus signs.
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
  return std::make_tuple(fmt::format("{}.{}.{}", n[0], n[1], n[2]),
                         fmt::format("{}.{}.{}", n[3], n[4], n[5]));
}

Result<> ExtractFabricInstaller(const std::string& root, std::string_view installerJar) {
  const auto path = JoinPath({root, "fabric-installer.jar"});
  // May be set by the status call when the file is missing; file_size sets or clears it again
  // before it is tested.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A directory is reported up front, since a file cannot be renamed over it.
  if (std::filesystem::is_directory(status)) {
    Error cause =
        platform::SystemError("open", path, std::make_error_code(std::errc::is_a_directory));
    return Fail(Wrap(cause, "unable to crate fabric installer: {}", cause));
  }
  // A present installer is used only when it is the one this launcher
  // carries: a damaged file or one left by an older launcher is replaced.
  if (std::filesystem::exists(status) &&
      std::filesystem::file_size(path, ec) == installerJar.size() && !ec &&
      platform::ReadWholeFile(path) == installerJar)
    return {};
  // Written under a temporary name and renamed, so a present installer is
  // always a whole one.
  auto written = platform::ReplaceFileAtomically(path, installerJar, 0666);
  if (!written) {
    // The stage attached to the error picks the message: failing to create the file is told apart
    // from failing later.
    const auto* stage = written.error().Find<platform::AtomicWriteStage>();
    if (stage != nullptr && *stage == platform::AtomicWriteStage::Create)
      return Fail(Wrap(written.error(), "unable to crate fabric installer: {}", written.error()));
    return Fail(Wrap(written.error(), "unable to extract fabric installer: {}", written.error()));
  }
  return {};
}

Result<JSONFabric> LoadFabricProfile(const std::string& path) {
  auto file = platform::File::Open(path, platform::File::Access::Read);
  if (!file) return Fail(Wrap(file.error(), "can't open fabric meta: {}", file.error()));
  std::string text;
  std::vector<char> buffer(1 << 14);
  // Starts as success and holds a read error past the loop, so the file is closed before the
  // function returns.
  Result<> read;
  for (;;) {
    auto n = file->Read(buffer);
    if (!n) {
      read = Fail(n.error());
      break;
    }
    // A read of zero bytes marks the end of the file.
    if (*n == 0) break;
    text.append(buffer.data(), *n);
  }
  // A failed close is only logged, because the text has been read by then.
  if (auto closed = file->Close(); !closed) log::Error("{}", closed.error());
  if (!read) return Fail(Wrap(read.error(), "unable to decode fabric meta: {}", read.error()));
  auto profile = json::Decode<JSONFabric>(text);
  if (!profile)
    return Fail(Wrap(profile.error(), "unable to decode fabric meta: {}", profile.error()));
  return profile;
}

}  // namespace orvane::meta
