// orvane-update-signer: makes the Ed25519 key pair a community signs its
// launcher releases with, and signs a built launcher for one platform,
// architecture and version (README, "Publishing a signed release").
//
//   orvane-update-signer keygen <private-key.pem>
//   orvane-update-signer sign [--allow-readable-key] <private-key.pem> <platform> <arch>
//                             <version> <executable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/file.hpp"
#include "platform/traits.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"

namespace {

using namespace orvane;
using namespace orvane::sync::update;

// The argument check in main and the refusal message share this constant; the usage text spells
// the flag out itself and has to be changed along with it.
constexpr const char* kAllowReadableKey = "--allow-readable-key";

constexpr const char* kUsage =
    "usage: orvane-update-signer keygen <private-key.pem>\n"
    "       orvane-update-signer sign [--allow-readable-key] <private-key.pem> <platform> <arch> "
    "<version> <executable>\n"
    "  platform: windows, linux or darwin; arch: amd64, arm64, ...; version: major.minor.patch\n"
    "  sign refuses a private key that the file's group or other users can read;\n"
    "  --allow-readable-key signs with it all the same.\n";

Result<std::string> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("unable to open {}", path);
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return Fail("unable to read {}", path);
  return s.str();
}

// Created owner-only, never over an existing key.
Result<> writeSecret(const char* path, const std::string& text) {
  // The mode is passed at creation, so the key is not readable by others even for a moment, as it
  // could be if permissions were tightened afterwards.
  auto file = platform::File::Open(path, platform::File::Access::CreateNew, 0600);
  if (!file) return Fail(file.error());
  if (auto written = file->Write(text); !written) return Fail(written.error());
  // The sync's result is the function's result, so keygen announces the key pair only once this
  // has succeeded too.
  return file->Sync();
}

// Whoever can read the key can sign releases every player installs.
Result<> checkKeyPrivate(const char* path) {
  // Where permission bits do not tell who can read a file, the check passes without looking at it.
  if (!orvane::platform::PlatformTraits::Current().permissionBitsShowReaders) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto perms = fs::status(path, ec).permissions();
  if (ec) return Fail("unable to open {}: {}", path, ec.message());
  // Only the read bits of group and others count: mode 0600 passes, while 0640 and 0604 are
  // refused.
  if ((perms & (fs::perms::group_read | fs::perms::others_read)) == fs::perms::none) return {};
  return Fail(
      "{} can be read by other users (mode {:04o}): make it owner-only (chmod 600 {}), or pass {} "
      "to sign with it all the same",
      path, static_cast<unsigned>(perms & fs::perms::mask), path, kAllowReadableKey);
}

// The private key is written before anything is printed, so a failed write, for instance over an
// existing file, never leaves the user with a public key whose private half is lost.
Result<> keygen(const char* privatePath) {
  auto pair = GenerateUpdateKeyPair();
  if (!pair) return Fail(pair.error());
  if (auto written = writeSecret(privatePath, pair->privatePem); !written) {
    return Fail(written.error());
  }
  std::printf("private key written to %s: keep it secret, it signs every release\n", privatePath);
  // The public half is only printed, not saved to a file, so it has to be copied from this line.
  std::printf("ORVANE_UPDATE_PUBLIC_KEY=%s\n", pair->publicHex.c_str());
  return {};
}

// Checks the arguments first, then the key file's permissions, and only then reads the key and the
// executable, so a mistyped command fails before the key is opened.
Result<> sign(const char* privatePath, std::string_view platform, std::string_view arch,
              std::string_view versionText, const char* executablePath, bool allowReadableKey) {
  if (platform != "windows" && platform != "linux" && platform != "darwin") {
    return Fail("unknown platform {:?}: windows, linux or darwin", platform);
  }
  // There is no fixed list of architectures: "riscv64" is accepted, while an empty text or "arm
  // 64" is not.
  if (arch.empty() || arch.find_first_of(" \t\n") != std::string_view::npos) {
    return Fail("bad architecture {:?}", arch);
  }
  auto version = sync::ParseVersion(versionText);
  // Comparing the printed form with the input refuses spellings that parse but are not written the
  // way VerString writes them.
  if (!version || sync::VerString(*version) != versionText) {
    return Fail("bad version {:?}: expected major.minor.patch", versionText);
  }
  if (!allowReadableKey) {
    if (auto hidden = checkKeyPrivate(privatePath); !hidden) return hidden;
  }
  auto key = readFile(privatePath);
  if (!key) return Fail(key.error());
  auto executable = readFile(executablePath);
  if (!executable) return Fail(executable.error());
  auto release = SignRelease(*key, platform, arch, *version, *executable);
  if (!release) return Fail(Wrap(release.error(), "{}: {}", privatePath, release.error()));
  // The record is the only thing written to standard output, and main reports errors on standard
  // error, so the output can be redirected straight into a release's .signed file.
  std::fputs(FormatSignedRelease(*release).c_str(), stdout);
  return {};
}

}  // namespace

// Exits with 0 on success, 1 when a command fails and 2 when the command line fits no command.
int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  // The flag is recognised only directly after "sign"; anywhere else it counts as an operand,
  // which makes six and leads to the usage text.
  const bool allowReadableKey =
      command == "sign" && argc > 2 && argv[2] == std::string_view(kAllowReadableKey);
  // For "sign --allow-readable-key key.pem linux amd64 1.2.3 launcher" argc is 8, so first is 3
  // and count is 5; without the flag they are 2 and again 5. With no arguments count is -1, which
  // matches no command.
  const int first = allowReadableKey ? 3 : 2;  // the command's own operands
  const int count = argc - first;
  // This initial error is never printed, as each branch below either assigns done or returns.
  Result<> done = Fail("unknown command");
  if (command == "--help" && argc == 2) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "keygen" && count == 1) {
    done = keygen(argv[first]);
  } else if (command == "sign" && count == 5) {
    done = sign(argv[first], argv[first + 1], argv[first + 2], argv[first + 3], argv[first + 4],
                allowReadableKey);
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!done) {
    std::fprintf(stderr, "orvane-update-signer: %s\n", done.error().Message().c_str());
    return 1;
  }
  return 0;
}
