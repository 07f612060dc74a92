// orvane-update-signer, run as a community runs it: a key pair, then a signed
// release that the launcher's own check accepts for exactly what it was
// signed for.
#include <gtest/gtest.h>

#include "patch_tools.hpp"
#include "platform/process.hpp"
#include "platform/traits.hpp"
#include "support/temp_dir.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"

namespace orvane::sync::update {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;
using namespace test;

struct Ran {
  // Stays apart from a real exit status, so -1 means the program could not be run.
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs the signer with its output sent to a file in `scratch` and reads that back, so tests can
// check the exit status and the text together.
Ran signer(const fs::path& scratch, std::vector<std::string> arguments) {
  const fs::path output = scratch / "signer-output";
  auto status = platform::RunProcess({UPDATE_SIGNER, std::move(arguments), {}, {}, false, output});
  return {status ? *status : -1, ReadFile(output)};
}

TEST(UpdateSigner, MakesAKeyAndSignsARelease) {
  TempDir dir;
  const fs::path key = dir / "update-key.pem";
  const Ran made = signer(dir.Path(), {"keygen", key.string()});
  ASSERT_EQ(made.status, 0) << made.output;
  // Owner-only, where permission bits tell who may read (POSIX).
  if (platform::PlatformTraits::Current().permissionBitsShowReaders) {
    EXPECT_EQ(static_cast<unsigned>(fs::status(key).permissions() & fs::perms::mask), 0600u);
  }
  const auto at = made.output.find("ORVANE_UPDATE_PUBLIC_KEY=");
  // Must stop the test here: the position is used in the `substr` below.
  ASSERT_NE(at, std::string::npos) << made.output;
  // 25 is the length of "ORVANE_UPDATE_PUBLIC_KEY=", and the 64 characters after it are the
  // 32-byte Ed25519 public key in hex.
  const std::string publicKey = made.output.substr(at + 25, 64);

  // A key is never overwritten.
  const std::string privatePem = ReadFile(key);
  EXPECT_EQ(signer(dir.Path(), {"keygen", key.string()}).status, 1);
  EXPECT_EQ(ReadFile(key), privatePem);

  const fs::path exe = dir / "orvane";
  WriteFile(exe, "launcher 1.4.2");
  const Ran signed_ =
      signer(dir.Path(), {"sign", key.string(), "linux", "amd64", "1.4.2", exe.string()});
  ASSERT_EQ(signed_.status, 0) << signed_.output;
  auto release = ParseSignedRelease(signed_.output);
  ASSERT_TRUE(release) << release.error().Message() << "\n" << signed_.output;
  // The parsed digest is raw bytes, like the helper's, and covers the contents of the executable.
  EXPECT_EQ(release->sha256, Sha256("launcher 1.4.2"));

  // The digest and signature stay those of the signed release, and only the three named fields
  // vary. Each refusal below changes one of them, which shows that the signature covers that
  // field. The version has to parse, since the result is used unchecked.
  const auto verify = [&](const char* platform, const char* arch, const char* version) {
    return VerifyUpdateSignature(
        publicKey, UpdateMessage(platform, arch, *ParseVersion(version), release->sha256),
        release->signature);
  };
  EXPECT_TRUE(verify("linux", "amd64", "1.4.2"));
  EXPECT_FALSE(verify("linux", "amd64", "1.4.3"));
  EXPECT_FALSE(verify("windows", "amd64", "1.4.2"));
  EXPECT_FALSE(verify("linux", "arm64", "1.4.2"));
}

TEST(UpdateSigner, RefusesWhatItCannotSign) {
  TempDir dir;
  const fs::path key = dir / "key.pem", exe = dir / "orvane";
  ASSERT_EQ(signer(dir.Path(), {"keygen", key.string()}).status, 0);
  WriteFile(exe, "x");
  WriteFile(dir / "not-a-key.pem", "hello");
  // Made owner-only so that the check for readable keys can't refuse it first; the case is meant
  // to reach the check of the key itself.
  fs::permissions(dir / "not-a-key.pem", fs::perms::owner_read | fs::perms::owner_write);
  // Apart from the last, each case spoils one argument of an otherwise valid command, so the
  // expected text can be traced to that argument.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"sign", key.string(), "plan9", "amd64", "1.0.0", exe.string()}, "unknown platform"},
      {{"sign", key.string(), "linux", "amd64", "1.0", exe.string()}, "bad version"},
      {{"sign", key.string(), "linux", "", "1.0.0", exe.string()}, "bad architecture"},
      {{"sign", (dir / "not-a-key.pem").string(), "linux", "amd64", "1.0.0", exe.string()},
       "not an Ed25519 private key"},
      {{"sign", key.string(), "linux", "amd64", "1.0.0", (dir / "missing").string()},
       "unable to open"},
      {{"sign", key.string()}, "usage: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Ran ran = signer(dir.Path(), c.arguments);
    EXPECT_NE(ran.status, 0);
    // The status alone is not enough, as -1 for a program that never ran would pass too. The text
    // shows that it ran and refused for the expected reason.
    EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
  }
}

// Whoever can read the private key can sign releases: one that the file's
// group or other users can read is refused unless the flag says to go on.
TEST(UpdateSigner, RefusesAKeyOthersCanReadUnlessToldToGoOn) {
  TempDir dir;
  const fs::path key = dir / "update-key.pem", exe = dir / "orvane";
  ASSERT_EQ(signer(dir.Path(), {"keygen", key.string()}).status, 0);
  WriteFile(exe, "launcher 1.4.2");
  const std::vector<std::string> release = {"linux", "amd64", "1.4.2", exe.string()};
  // Appends the shared release arguments to the given start, so a refused run and an accepted one
  // differ only in the flag, which stands before the key.
  const auto sign = [&](std::vector<std::string> first) {
    first.insert(first.end(), release.begin(), release.end());
    return signer(dir.Path(), std::move(first));
  };
  // One bit at a time, giving modes 0640 and 0604, so either alone must be enough for a refusal.
  // Setting permissions replaces the old ones, so the group bit is gone in the second round.
  for (const auto mode : {fs::perms::group_read, fs::perms::others_read}) {
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | mode);
    const Ran refused = sign({"sign", key.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("can be read by other users"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("--allow-readable-key"), std::string::npos) << refused.output;
    // The refusal must come before any release text is printed.
    EXPECT_EQ(refused.output.find("signature"), std::string::npos) << "nothing was signed";

    const Ran signed_ = sign({"sign", "--allow-readable-key", key.string()});
    ASSERT_EQ(signed_.status, 0) << signed_.output;
    EXPECT_TRUE(ParseSignedRelease(signed_.output)) << signed_.output;
  }
  fs::permissions(key, fs::perms::owner_read);
  EXPECT_EQ(sign({"sign", key.string()}).status, 0) << "owner-only, even read-only, is fine";

  const Ran help = signer(dir.Path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--allow-readable-key"), std::string::npos) << help.output;
}

TEST(SignedRelease, FormatsAndReadsBack) {
  // 32 and 64 bytes are the sizes of a SHA-256 digest and an Ed25519 signature. 0x01 needs its
  // leading zero in hex, and 0xfe is negative where char is signed.
  const SignedRelease release{"windows", "amd64", *ParseVersion("0.2.0"), std::string(32, '\x01'),
                              std::string(64, '\xfe')};
  const std::string text = FormatSignedRelease(release);
  // The three lines take 17, 11 and 14 characters, 42 together, so 44 reaches two letters into the
  // digest's line and pins the order of the fields.
  EXPECT_EQ(text.substr(0, 44), "platform windows\narch amd64\nversion 0.2.0\nsh");
  auto back = ParseSignedRelease(text);
  ASSERT_TRUE(back) << back.error().Message();
  // Comparing the formatted text again covers all the fields at once.
  EXPECT_EQ(FormatSignedRelease(*back), text);
  std::string digestHex;
  for (int i = 0; i < 32; ++i) digestHex += "01";
  // These are the bytes that get signed, so a change in the order, the first line or the final
  // newline would make existing signatures fail.
  EXPECT_EQ(UpdateMessage("windows", "amd64", release.version, release.sha256),
            "orvane-update-v1\nwindows\namd64\n0.2.0\n" + digestHex + "\n");
  // In turn: nothing at all, a valid line with the others missing, a digest that is not hex, and
  // an unknown field.
  for (const char* broken : {"", "platform linux\n", "sha256 zz\n", "colour blue\n"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(ParseSignedRelease(broken));
  }
}

}  // namespace
}  // namespace orvane::sync::update
