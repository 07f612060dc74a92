// Updates over real gRPC: the demo sync service serves releases from a folder
// (patches made by Debian's bsdiff when it starts), the launcher's client and
// SelfUpdate apply them; a stand-in launcher updates its own running
// executable and restarts into the new version.
#include <gtest/gtest.h>

#include "patch_tools.hpp"
#include "platform/process.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/releases.hpp"
#include "sync/sync_server.hpp"
#include "sync/update/self_update.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"

namespace orvane::sync::update {
namespace {

namespace fs = std::filesystem;
using devworld::SyncServer;
using orvane::test::LogCapture;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;
using namespace test;

const std::string kSample = ORVANE_SOURCE_DIR "/tools/devworld/sample";

// Puts a program where a test wants it, creating the folders above and replacing a file already
// there.
void install(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // The execute bits are needed because tests start the installed file as a process.
  fs::permissions(to, fs::perms(0755));
}

// Sorted, since directory_iterator gives no fixed order. Tests compare the result with the one
// expected name to show that an update leaves no temporary or backup file next to the executable.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A demo sync service with two releases of a program for Linux, signed.
struct Service {
  // Members are destroyed in reverse order, so the client goes first, then the server, and the
  // release folder is removed last, when nothing serves from it any more.
  TempDir releases;
  UpdateKeyPair key = *GenerateUpdateKeyPair();
  std::unique_ptr<SyncServer> server;
  std::shared_ptr<TSyncClient> client;

  // The folder must be complete before SyncServer::Start, which makes the patches from it.
  // Failures throw because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor.
  Service(const fs::path& older, const fs::path& newer) {
    install(older, releases / "linux" / "0.1.86");
    install(newer, releases / "linux" / "0.1.87");
    WriteFile(releases / "update-key.pem", key.privatePem);
    // Port 0 lets the system pick a free port, so tests can run side by side; Target() then tells
    // the client where to connect.
    auto started = SyncServer::Start(
        {.root = kSample, .port = 0, .chunkSize = 1000, .releases = releases.Path()});
    if (!started) throw std::runtime_error(started.error().Message());
    server = std::move(*started);
    client = *OpenTSyncClient(server->Target());
    // The update calls fail fast; wait until the channel has connected.
    const auto ctx = Context::Background().WithTimeout(std::chrono::seconds(60));
    auto ready = client->ListModpacks(ctx, {}, {FailFast{false}});
    if (!ready) throw std::runtime_error(ready.error().Message());
  }
};

// Settings of a release build that insists on a signature: with allowUnsigned false, an update
// that goes through has passed the check against `key`. The build type matters too, since a "dev"
// build does not ask for updates in SelfUpdate.
UpdateSettings settingsFor(const fs::path& exe, const std::string& version,
                           const std::string& key) {
  UpdateSettings s;
  s.version = version;
  s.buildType = "production";
  s.platform = "linux";
  s.arch = "amd64";
  s.executable = exe;
  s.publicKey = key;
  s.allowUnsigned = false;
  return s;
}

TEST(EndToEnd, DemoServiceUpdatesABuild) {
  Service service(UPDATE_SAMPLE_V1, UPDATE_SAMPLE_V2);
  TempDir dir;
  const fs::path exe = dir / "orvane";
  install(UPDATE_SAMPLE_V1, exe);
  const auto ctx = Context::Background().WithTimeout(std::chrono::seconds(60));
  auto settings = settingsFor(exe, "0.1.86", service.key.publicHex);

  // The result has two layers: the outer one holds an error, the inner optional is empty when
  // there is nothing newer. Both are tested before the version is read.
  auto found = CheckUpdate(ctx, service.client.get(), settings);
  ASSERT_TRUE(found) << found.error().Message();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(VerString(**found), "0.1.87");

  LogCapture logs;
  auto updated = SelfUpdate(ctx, service.client.get(), settings);
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_TRUE(*updated);
  // Digests are compared instead of the contents, so a mismatch does not print two whole
  // executables.
  EXPECT_EQ(Sha256(ReadFile(exe)), Sha256(ReadFile(UPDATE_SAMPLE_V2)));
  EXPECT_EQ(listing(dir.Path()), std::vector<std::string>{"orvane"});
  EXPECT_FALSE(logs.Contains("not signed"));
  // Running the result shows that the replaced file is still executable and intact; the sample
  // exits with 0.
  auto ran = platform::RunProcess({exe, {}, {}});
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_EQ(*ran, 0);

  // The updated launcher is the newest: nothing more to do.
  settings.version = "0.1.87";
  // The file is already the new build, but the version asked with comes from the settings, so
  // these must be raised by hand. `logs` is still capturing from the first update.
  updated = SelfUpdate(ctx, service.client.get(), settings);
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_FALSE(*updated);
  EXPECT_TRUE(logs.Contains("info: no update available"));

  // No release for another platform.
  settings.version = "0.1.86";
  // The service's folder has only a "linux" subfolder, so this is an empty answer and not an
  // error.
  settings.platform = "windows";
  found = CheckUpdate(ctx, service.client.get(), settings);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(found->has_value());
}

TEST(EndToEnd, RefusalsOverTheWire) {
  Service service(UPDATE_SAMPLE_V1, UPDATE_SAMPLE_V2);
  TempDir dir;
  const fs::path exe = dir / "orvane";
  install(UPDATE_SAMPLE_V1, exe);
  const auto ctx = Context::Background().WithTimeout(std::chrono::seconds(60));

  // Signed by a key the build does not trust.
  auto updated = SelfUpdate(ctx, service.client.get(),
                            settingsFor(exe, "0.1.86", GenerateUpdateKeyPair()->publicHex));
  // The release is properly signed, but with the service's key, while the settings hold the public
  // half of a freshly made pair.
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().Message(), "unable to self update: update signature is not valid");

  // A version the service has no patch from: the stream's status arrives
  // with its first read.
  updated =
      SelfUpdate(ctx, service.client.get(), settingsFor(exe, "0.1.80", service.key.publicHex));
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().Message(),
            "unable to self update: unable to read tsync response rpc error: code = NotFound "
            "desc = no patch from 0.1.80");

  // The patch from 0.1.86 applied to another file: the digest does not match.
  WriteFile(exe, "a different launcher");
  // Applying the patch does not notice the wrong old file: positions past its 20 bytes count as
  // zero, and a full-sized result comes out. Only the digest of the result gives it away.
  updated =
      SelfUpdate(ctx, service.client.get(), settingsFor(exe, "0.1.86", service.key.publicHex));
  ASSERT_FALSE(updated);
  EXPECT_NE(updated.error().Message().find("wrong checksum"), std::string::npos)
      << updated.error().Message();

  // Checked once after all three refusals, so a file left behind by any of them would show here.
  EXPECT_EQ(listing(dir.Path()), std::vector<std::string>{"orvane"});
  EXPECT_EQ(ReadFile(exe), "a different launcher");
}

TEST(EndToEnd, RunningLauncherReplacesItselfAndRestarts) {
  Service service(UPDATE_PROBE_OLD, UPDATE_PROBE_NEW);
  // The report goes to a folder of its own, so that it does not turn up in the listing of the
  // launcher's folder.
  TempDir dir, scratch;
  const fs::path exe = dir / "orvane-launcher";
  install(UPDATE_PROBE_OLD, exe);
  const fs::path report = scratch / "report";

  auto ran = platform::RunProcess(
      {exe, {service.server->Target(), report.string(), service.key.publicHex}, {}});
  ASSERT_TRUE(ran) << ran.error().Message();
  // The old probe waits for the one it restarts and returns its exit code, so 0 covers both
  // processes. On failure the report is printed, as it holds the probe's error text.
  EXPECT_EQ(*ran, 0) << ReadFile(report);
  // The first two lines come from the old process, the last two from the new one. The new one gets
  // the same arguments, asks the service again and stops at "no update", which ends the chain of
  // restarts.
  EXPECT_EQ(ReadFile(report), "0.1.86 started\nupdated\n0.1.87 started\nno update\n");
  EXPECT_EQ(Sha256(ReadFile(exe)), Sha256(ReadFile(UPDATE_PROBE_NEW)));
  EXPECT_EQ(listing(dir.Path()), std::vector<std::string>{"orvane-launcher"});
}

// A community's way: the release signed beforehand (as orvane-update-signer
// does), the service holding only the record, never the private key.
TEST(EndToEnd, ReleaseSignedAheadIsServedAndApplied) {
  TempDir releases, dir;
  install(UPDATE_SAMPLE_V1, releases / "linux" / "0.1.86");
  install(UPDATE_SAMPLE_V2, releases / "linux" / "0.1.87");
  const UpdateKeyPair key = *GenerateUpdateKeyPair();
  // The signature covers platform, architecture, version and file content, so these must match
  // both the place in the release folder and the settings used below.
  auto signed_ = SignRelease(key.privatePem, "linux", "amd64", *ParseVersion("0.1.87"),
                             ReadFile(UPDATE_SAMPLE_V2));
  ASSERT_TRUE(signed_) << signed_.error().Message();
  // The record lies beside the release under the same name with ".signed" added. No update-key.pem
  // is written here, so the service has nothing to sign with itself.
  WriteFile(releases / "linux" / "0.1.87.signed", FormatSignedRelease(*signed_));
  auto server = SyncServer::Start({.root = kSample, .port = 0, .releases = releases.Path()});
  ASSERT_TRUE(server) << server.error().Message();
  auto client = *OpenTSyncClient((*server)->Target());
  const auto ctx = Context::Background().WithTimeout(std::chrono::seconds(60));
  ASSERT_TRUE(client->ListModpacks(ctx, {}, {FailFast{false}}));

  const fs::path exe = dir / "orvane";
  install(UPDATE_SAMPLE_V1, exe);
  // settingsFor refuses unsigned updates, so success proves that the signature from the record
  // reached the client.
  auto updated = SelfUpdate(ctx, client.get(), settingsFor(exe, "0.1.86", key.publicHex));
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_TRUE(*updated);
  EXPECT_EQ(Sha256(ReadFile(exe)), Sha256(ReadFile(UPDATE_SAMPLE_V2)));
}

TEST(DemoReleases, RejectsWhatItCannotServe) {
  {
    // "latest" is no version number, and files in a platform folder are expected to be named by
    // their version.
    TempDir root;
    WriteFile(root / "linux" / "latest", "x");
    auto loaded = devworld::LoadReleases(root.Path());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().Message().find("is not a release"), std::string::npos);
  }
  {
    // Two releases are needed here: only then is there a patch to make and the missing program
    // gets noticed.
    TempDir root;
    WriteFile(root / "linux" / "1.0.0", "one");
    WriteFile(root / "linux" / "1.0.1", "two");
    auto loaded = devworld::LoadReleases(root.Path(), "no-such-bsdiff");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().Message().find("no-such-bsdiff not found"), std::string::npos);
  }
  {
    // A single release needs no patch, so loading gets as far as the key file and the error is
    // about that.
    TempDir root;
    WriteFile(root / "windows" / "1.0.0", "only one");
    WriteFile(root / "update-key.pem", "not a key");
    auto loaded = devworld::LoadReleases(root.Path());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().Message().find("update-key.pem: not an Ed25519 private key"),
              std::string::npos)
        << loaded.error().Message();
  }
  {
    // A signed record that belongs to another build.
    TempDir root;
    // Platform, architecture and version all agree with the file; only the signed content differs,
    // so the mismatch must be found through the content.
    WriteFile(root / "linux" / "1.0.0", "the real one");
    auto signed_ = SignRelease(GenerateUpdateKeyPair()->privatePem, "linux", "amd64",
                               *ParseVersion("1.0.0"), "another one");
    WriteFile(root / "linux" / "1.0.0.signed", FormatSignedRelease(*signed_));
    auto loaded = devworld::LoadReleases(root.Path());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().Message().find("was signed for another release"), std::string::npos)
        << loaded.error().Message();
  }
}

}  // namespace
}  // namespace orvane::sync::update
