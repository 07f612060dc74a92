// SelfUpdate and CheckUpdate against a scripted sync client: the steps, their
// log lines and messages, and the signature rules.
#include "sync/update/self_update.hpp"

#include <gtest/gtest.h>

#include "patch_tools.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/rpc_status.hpp"
#include "sync/update/bspatch.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"
#include "util/hex.hpp"

namespace orvane::sync::update {
namespace {

namespace fs = std::filesystem;
using orvane::test::FakeStream;
using orvane::test::FakeSync;
using orvane::test::LogCapture;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;
using namespace test;

// The two contents differ in their first line, length (3019 and 3520 bytes) and ending, so an
// update that was only partly written matches neither.
const std::string kOld = "launcher 0.1.86\n" + std::string(3000, 'x') + "end";
const std::string kNew = "launcher 0.1.87\n" + std::string(3500, 'x') + "end!";

// The update service as each test scripts it, answering HasUpdate and
// GetUpdate through the fake sync client.
struct UpdateService {
  // When set, the call fails with this error instead of giving its answer.
  std::optional<Error> hasUpdateError, getUpdateError;
  pb::HasUpdateResponse answer;
  std::vector<std::string> chunks;
  // What the stream reports after the last chunk; left unset, it simply ends.
  std::optional<Error> streamEnd;
  FakeSync sync;

  // The handlers read the members when a call arrives, not when they are set up, so a test can
  // change the answer, chunks or errors at any time before it runs the update.
  UpdateService() {
    sync.hasUpdate = [this](const pb::HasUpdateRequest&) -> Result<pb::HasUpdateResponse> {
      // HasUpdate must go out without call options. The FailFast{false} that the end-to-end tests
      // pass to wait for a connection would show up here.
      EXPECT_TRUE(sync.hasUpdate.Options().back().empty());
      if (hasUpdateError) return Fail(*hasUpdateError);
      return answer;
    };
    sync.getUpdate =
        [this](const pb::GetUpdateRequest&) -> Result<std::unique_ptr<TSync_GetUpdateClient>> {
      if (getUpdateError) return Fail(*getUpdateError);
      return std::unique_ptr<TSync_GetUpdateClient>(new FakeStream(chunks, streamEnd));
    };
  }
  // The handlers hold `this`, so a copy would go on answering from the members of the original.
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  std::vector<pb::HasUpdateRequest> asked() const { return sync.hasUpdate.Requests(); }
  std::vector<pb::GetUpdateRequest> fetched() const { return sync.getUpdate.Requests(); }
};

// Cuts data into pieces of `size` bytes with a shorter last one: 120 bytes by 50 give 50, 50 and
// 20. Empty data gives no pieces, and `size` must not be 0, or the loop would not end.
std::vector<std::string> chunked(const std::string& data, std::size_t size) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < data.size(); i += size) out.push_back(data.substr(i, size));
  return out;
}

// Maps each file name to its content. Comparing the whole map catches a changed executable and a
// leftover temporary or backup file in one check.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out[e.path().filename().string()] = ReadFile(e.path());
  }
  return out;
}

// A launcher 0.1.86 in a temporary folder and a service offering 0.1.87.
struct World {
  // bsdiff works in `scratch`, so its files do not show up in snapshots of `dir`, which holds just
  // the launcher.
  TempDir scratch, dir;
  UpdateService service;
  UpdateSettings settings;
  std::string patch;

  World() {
    WriteFile(dir / "orvane", kOld);
    // Kept as a member so that tests can cut or damage the patch and serve the result through
    // `chunks`.
    patch = Bsdiff(kOld, kNew, scratch.Path());
    service.answer.set_has_update(true);
    *service.answer.mutable_last_version() = *ParseVersion("0.1.87");
    service.answer.set_last_sha256(Sha256(kNew));
    // Pieces of 50 bytes hold the 32-byte header in the first one and spread the rest over several
    // stream messages.
    service.chunks = chunked(patch, 50);
    settings.version = "0.1.86";
    settings.buildType = "production";
    // The platform is plain text in the settings and need not be the system the test runs on.
    settings.platform = "windows";
    settings.arch = "amd64";
    settings.executable = dir / "orvane";
    settings.publicKey = "";
    // Unsigned updates are allowed by default, so tests about other matters need no signature; the
    // signature tests turn this off.
    settings.allowUnsigned = true;
  }

  // Can be called more than once, but a successful update rewrites the file while settings.version
  // stays 0.1.86, so tests make a new World for each case.
  Result<bool> update() { return SelfUpdate(Context::Background(), &service.sync, settings); }
};

TEST(SelfUpdate, AppliesTheServicesPatch) {
  World w;
  LogCapture logs;
  auto updated = w.update();
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_TRUE(*updated);
  // The map has one entry, so the backup of the old executable must be gone after a successful
  // update.
  EXPECT_EQ(snapshot(w.dir.Path()), (std::map<std::string, std::string>{{"orvane", kNew}}));

  ASSERT_EQ(w.service.asked().size(), 1u);
  EXPECT_EQ(VerString(w.service.asked()[0].version()), "0.1.86");
  EXPECT_EQ(w.service.asked()[0].platform(), pb::Windows);
  ASSERT_EQ(w.service.fetched().size(), 1u);
  // `from` is the launcher's own version; `to` and the digest are passed on from the answer to
  // HasUpdate.
  const auto get = w.service.fetched()[0];
  EXPECT_EQ(VerString(get.from()), "0.1.86");
  EXPECT_EQ(VerString(get.to()), "0.1.87");
  EXPECT_EQ(get.sha256(), Sha256(kNew));
  EXPECT_EQ(get.platform(), pb::Windows);

  // The full list is compared, so an extra, missing or reordered line fails. The warning comes
  // before the download, as the signature rules are applied before the patch is fetched.
  EXPECT_EQ(logs.Lines(), (std::vector<std::string>{
                              "info: self update",
                              "warning: update 0.1.87 is not signed: no update key is configured",
                              "info: update downloaded", "info: self update done"}));
}

TEST(SelfUpdate, DevBuildNeverAsks) {
  World w;
  w.settings.buildType = "dev";
  LogCapture logs;
  auto updated = w.update();
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_FALSE(*updated);
  // The build type is looked at before the service is contacted, right after the first log line.
  EXPECT_TRUE(w.service.asked().empty());
  EXPECT_EQ(logs.Lines(), std::vector<std::string>{"info: self update"});
  EXPECT_EQ(ReadFile(w.dir / "orvane"), kOld);

  // CheckUpdate has no build-type test.
  auto found = CheckUpdate(Context::Background(), &w.service.sync, w.settings);
  ASSERT_TRUE(found) << found.error().Message();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(VerString(**found), "0.1.87");
  // The one request comes from CheckUpdate; SelfUpdate above sent none.
  EXPECT_EQ(w.service.asked().size(), 1u);
}

TEST(SelfUpdate, MapsThePlatform) {
  // Names must match exactly: "Windows" with a capital is as unknown as "freebsd". An empty `sent`
  // stands for a platform that is refused.
  const struct {
    const char* text;
    std::optional<pb::Platform> sent;
  } cases[] = {
      {"windows", pb::Windows},  {"darwin", pb::MacOS}, {"linux", pb::Linux},
      {"freebsd", std::nullopt}, {"", std::nullopt},    {"Windows", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    w.settings.platform = c.text;
    auto found = CheckUpdate(Context::Background(), &w.service.sync, w.settings);
    // CheckUpdate runs first and fetches nothing, so both calls add to asked() while the single
    // entry in fetched() belongs to SelfUpdate.
    auto updated = w.update();
    if (c.sent) {
      ASSERT_TRUE(found) << found.error().Message();
      ASSERT_TRUE(updated) << updated.error().Message();
      ASSERT_EQ(w.service.asked().size(), 2u);
      EXPECT_EQ(w.service.asked()[0].platform(), *c.sent);
      EXPECT_EQ(w.service.fetched().at(0).platform(), *c.sent);
    } else {
      ASSERT_FALSE(found);
      ASSERT_FALSE(updated);
      EXPECT_EQ(found.error().Message(), fmt::format("unsupported platform: {}", c.text));
      // This error comes without the "unable to self update" prefix, the same from both functions,
      // and before any request is sent.
      EXPECT_EQ(updated.error().Message(), found.error().Message());
      EXPECT_TRUE(w.service.asked().empty());
    }
  }
}

TEST(SelfUpdate, NoUpdateAvailable) {
  World w;
  // A cleared protobuf message reads has_update as false. That alone ends the update, without an
  // error.
  w.service.answer.Clear();
  LogCapture logs;
  auto updated = w.update();
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_FALSE(*updated);
  EXPECT_TRUE(w.service.fetched().empty());
  EXPECT_EQ(logs.Lines(),
            (std::vector<std::string>{"info: self update", "info: no update available"}));
  auto found = CheckUpdate(Context::Background(), &w.service.sync, w.settings);
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_FALSE(found->has_value());
}

TEST(SelfUpdate, FailuresBeforeThePatch) {
  const Error down = StatusError(grpc::StatusCode::UNAVAILABLE, "down");
  // Each case breaks one step, in the order SelfUpdate takes them: own version, HasUpdate,
  // GetUpdate. The prefix of the message tells which step failed.
  const struct {
    const char* name;
    std::function<void(World&)> arrange;
    std::string error;
  } cases[] = {
      {"own version", [](World& w) { w.settings.version = "x.y"; },
       ParseVersion("x.y").error().Message()},
      {"HasUpdate", [&](World& w) { w.service.hasUpdateError = down; },
       "unable to check update: rpc error: code = Unavailable desc = down"},
      {"no client", [](World&) {}, "unable to check update: no sync service client"},
      {"GetUpdate", [&](World& w) { w.service.getUpdateError = down; },
       "unable to get update: rpc error: code = Unavailable desc = down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    c.arrange(w);
    // A missing client cannot be arranged inside World, as update() passes the address of its own
    // fake, so this case calls SelfUpdate directly.
    auto updated = std::string(c.name) == "no client"
                       ? SelfUpdate(Context::Background(), nullptr, w.settings)
                       : w.update();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().Message(), c.error);
    EXPECT_EQ(snapshot(w.dir.Path()), (std::map<std::string, std::string>{{"orvane", kOld}}));
  }
}

TEST(SelfUpdate, FailuresWhileApplying) {
  const std::string wrongDigest = Sha256("something else");
  const struct {
    const char* name;
    std::function<void(World&)> arrange;
    // A function and not a fixed text, because the message for the missing executable holds the
    // path of a temporary folder that exists only once World is built.
    std::function<std::string(const World&)> error;
  } cases[] = {
      {"wrong digest", [&](World& w) { w.service.answer.set_last_sha256(wrongDigest); },
       [&](const World&) {
         return "unable to self update: Updated file has wrong checksum. Expected: " +
                ToHex(wrongDigest) + ", got: " + ToHex(Sha256(kNew));
       }},
      {"stream fails inside the header",
       [](World& w) {
         // Ten bytes end inside the 32-byte header. With a status set, that status reaches the
         // message; in the next case, without one, the same ten bytes give "unexpected EOF".
         w.service.chunks = {w.patch.substr(0, 10)};
         w.service.streamEnd = StatusError(grpc::StatusCode::UNAVAILABLE, "gone");
       },
       [](const World&) {
         return std::string(
             "unable to self update: unable to read tsync response rpc error: code = "
             "Unavailable desc = gone");
       }},
      {"stream ends inside the header",
       [](World& w) { w.service.chunks = {w.patch.substr(0, 10)}; },
       [](const World&) { return std::string("unable to self update: unexpected EOF"); }},
      {"corrupt patch",
       [](World& w) {
         // Breaks the magic at the start of the patch. The chunks were cut in World's constructor,
         // so they must be cut again after the change.
         w.patch[3] = 'X';
         w.service.chunks = chunked(w.patch, 50);
       },
       [](const World&) { return std::string("unable to self update: corrupt patch"); }},
      {"stream fails inside the extra block",
       [](World& w) {
         const auto* p = reinterpret_cast<const std::uint8_t*>(w.patch.data());
         // The extra block starts after the header and the two lengths stored at 8 and 16. From
         // there on a failing stream is reported as a corrupt patch, unlike the failure inside the
         // header above.
         const auto extraAt = 32 + DecodeOffset(p + 8) + DecodeOffset(p + 16);
         w.service.chunks = {w.patch.substr(0, static_cast<std::size_t>(extraAt) + 5)};
         w.service.streamEnd = StatusError(grpc::StatusCode::UNAVAILABLE, "gone");
       },
       [](const World&) { return std::string("unable to self update: corrupt patch"); }},
      {"executable missing", [](World& w) { fs::remove(w.dir / "orvane"); },
       [](const World& w) {
         return "unable to self update: open " + (w.dir / "orvane").string() +
                ": No such file or directory";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    c.arrange(w);
    // Taken after `arrange`, since one case removes the executable; the update must then leave the
    // folder empty and not create the file.
    const auto before = snapshot(w.dir.Path());
    LogCapture logs;
    auto updated = w.update();
    ASSERT_FALSE(updated);
    const std::string error = c.error(w);
    EXPECT_EQ(updated.error().Message(), error);
    EXPECT_EQ(snapshot(w.dir.Path()), before);
    EXPECT_TRUE(logs.Contains("error: " + error)) << logs.All();
    EXPECT_FALSE(logs.Contains("self update done"));
  }
}

TEST(SelfUpdate, FailedRollbackIsLogged) {
  World w;
  // Keeps the working operations, because the replaced rename below still has to carry out the
  // other renames.
  FileOps real = FileOps::Real();
  // The swap is made but cannot be made durable, and the old executable
  // cannot be put back.
  w.settings.ops.syncDir = [](const fs::path&) -> Result<> { return Fail("sync: device busy"); };
  w.settings.ops.rename = [&](const fs::path& from, const fs::path& to) -> Result<> {
    // Refuses just the rename that moves the backup back into place. Making the backup and putting
    // in the new file still work, so the failure of syncDir happens after the swap and starts the
    // rollback.
    if (from == BackupPath(w.dir / "orvane")) {
      return Fail("rename {}: device busy", from.filename().string());
    }
    return real.rename(from, to);
  };
  LogCapture logs;
  auto updated = w.update();
  ASSERT_FALSE(updated);
  // The caller gets the error that started the rollback. The failure of the rollback itself is
  // only in the log.
  EXPECT_EQ(updated.error().Message(), "unable to self update: sync: device busy");
  EXPECT_TRUE(logs.Contains("error: unable to self update: sync: device busy"));
  EXPECT_TRUE(
      logs.Contains("error: unable to rollback from bad update: rename .orvane.old: device busy"))
      << logs.All();
}

// Signs the way a release is signed: platform, architecture, version and digest together in one
// message. If signing fails, the test fails and goes on with an empty signature.
std::string signFor(const UpdateKeyPair& key, std::string_view platform, std::string_view arch,
                    std::string_view version, const std::string& digest) {
  auto signature =
      SignUpdate(key.privatePem, UpdateMessage(platform, arch, *ParseVersion(version), digest));
  EXPECT_TRUE(signature) << signature.error().Message();
  return signature.value_or("");
}

TEST(SelfUpdate, SignatureRules) {
  const UpdateKeyPair key = *GenerateUpdateKeyPair(), other = *GenerateUpdateKeyPair();
  // A PEM key must still be read after its line breaks have become spaces.
  std::string flatPem = key.publicPem;
  std::replace(flatPem.begin(), flatPem.end(), '\n', ' ');  // as the build setting holds it
  const std::string digest = Sha256(kNew);
  const std::string good = signFor(key, "windows", "amd64", "0.1.87", digest);
  // Each refused signature differs from the good one in a single respect, such as the key, the
  // digest, the platform or the architecture. An Ed25519 signature has 64 bytes, so 63 is one
  // short. The last two rows spoil the key setting instead: "c0ffee" has the wrong length, while
  // 64 times 'g' has the right length but no hexadecimal digits.
  const struct {
    const char* name;
    std::string publicKey;
    std::string signature;
    std::string error;  // empty: applied
  } cases[] = {
      {"right signature, hex key", key.publicHex, good, ""},
      {"right signature, PEM key", key.publicPem, good, ""},
      {"right signature, PEM key on one line", flatPem, good, ""},
      {"missing signature", key.publicHex, "", "unable to self update: update is not signed"},
      {"signed by another key", key.publicHex, signFor(other, "windows", "amd64", "0.1.87", digest),
       "unable to self update: update signature is not valid"},
      {"signature over another digest", key.publicHex,
       signFor(key, "windows", "amd64", "0.1.87", Sha256(kOld)),
       "unable to self update: update signature is not valid"},
      {"signed for another platform", key.publicHex,
       signFor(key, "linux", "amd64", "0.1.87", digest),
       "unable to self update: update signature is not valid"},
      {"signed for another architecture", key.publicHex,
       signFor(key, "windows", "arm64", "0.1.87", digest),
       "unable to self update: update signature is not valid"},
      {"signature over the digest alone (the old form)", key.publicHex,
       *SignUpdate(key.privatePem, digest), "unable to self update: update signature is not valid"},
      {"truncated signature", key.publicHex, good.substr(0, 63),
       "unable to self update: update signature is not valid"},
      {"unusable key setting", "c0ffee", good,
       "unable to self update: invalid update public key: expected 64 hexadecimal digits, got 6"},
      {"not an Ed25519 key", std::string(64, 'g'), good,
       "unable to self update: invalid update public key: not a hexadecimal number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.settings.publicKey = c.publicKey;
    w.settings.allowUnsigned = false;
    w.service.answer.set_last_signature(c.signature);
    LogCapture logs;
    auto updated = w.update();
    // With a key configured the missing-key warning must not appear, even where the key turns out
    // to be unusable.
    EXPECT_FALSE(logs.Contains("not signed: no update key"));
    if (c.error.empty()) {
      ASSERT_TRUE(updated) << updated.error().Message();
      EXPECT_EQ(ReadFile(w.dir / "orvane"), kNew);
      continue;
    }
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().Message(), c.error);
    // Refused before the patch is even asked for.
    EXPECT_TRUE(w.service.fetched().empty());
    EXPECT_EQ(snapshot(w.dir.Path()), (std::map<std::string, std::string>{{"orvane", kOld}}));
  }
}

// A service replays a real, correctly signed older release as the newest one:
// its signature names its own version, so it is refused, and the executable
// stays byte for byte what it was.
TEST(SelfUpdate, ReplayedOlderReleaseIsRefused) {
  const UpdateKeyPair key = *GenerateUpdateKeyPair();
  const std::string older = "launcher 0.1.85\n" + std::string(2000, 'x') + "end";
  World w;
  w.settings.publicKey = key.publicHex;
  w.settings.allowUnsigned = false;
  w.service.answer.set_last_sha256(Sha256(older));
  // The signature is genuine and fits the digest, but it names 0.1.85 while World's answer still
  // offers 0.1.87. The message that is checked is built from the offered version, so the two do
  // not match.
  w.service.answer.set_last_signature(signFor(key, "windows", "amd64", "0.1.85", Sha256(older)));
  // The chunks hold a working patch to the older build. If the offer were accepted, the executable
  // really would change and the checks below would fail.
  w.service.chunks = chunked(Bsdiff(kOld, older, w.scratch.Path()), 50);
  const std::string before = ReadFile(w.dir / "orvane");

  auto updated = w.update();
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().Message(), "unable to self update: update signature is not valid");
  EXPECT_TRUE(w.service.fetched().empty());
  EXPECT_EQ(ReadFile(w.dir / "orvane"), before);
  EXPECT_EQ(snapshot(w.dir.Path()).size(), 1u);
}

// Offers that are refused before anything is asked for or written, whatever
// their signature says.
TEST(SelfUpdate, RefusesOffersThatAreNotNewerOrNotSigned) {
  const UpdateKeyPair key = *GenerateUpdateKeyPair();
  // Versions are compared number by number: 0.1.9 is older than 0.1.86 because 9 is less than 86,
  // though as text it would sort after it. For 0.0.99 the middle number decides before 99 is
  // looked at.
  const struct {
    const char* name;
    const char* offered;
    bool withKey;
    bool allowUnsigned;
    std::string error;
  } cases[] = {
      {"the running version again", "0.1.86", true, false,
       "unable to self update: offered version 0.1.86 is not newer than 0.1.86"},
      {"an older version", "0.1.9", true, false,
       "unable to self update: offered version 0.1.9 is not newer than 0.1.86"},
      {"an older version, unsigned build", "0.0.99", false, true,
       "unable to self update: offered version 0.0.99 is not newer than 0.1.86"},
      {"no update key and unsigned updates not allowed", "0.1.87", false, false,
       "unable to self update: this build has no update key to check updates with"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    *w.service.answer.mutable_last_version() = *ParseVersion(c.offered);
    // Signed correctly for the version offered, so the signature cannot be the reason for the
    // refusal.
    w.service.answer.set_last_signature(signFor(key, "windows", "amd64", c.offered, Sha256(kNew)));
    w.settings.publicKey = c.withKey ? key.publicHex : "";
    w.settings.allowUnsigned = c.allowUnsigned;
    LogCapture logs;
    auto updated = w.update();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().Message(), c.error);
    // No patch was asked for, so the refusal rests on the answer to HasUpdate alone.
    EXPECT_TRUE(w.service.fetched().empty());
    EXPECT_EQ(snapshot(w.dir.Path()), (std::map<std::string, std::string>{{"orvane", kOld}}));
    EXPECT_TRUE(logs.Contains("error: refusing update")) << logs.All();
    // CheckUpdate does not report an offer that is not newer.
    auto found = CheckUpdate(Context::Background(), &w.service.sync, w.settings);
    ASSERT_TRUE(found) << found.error().Message();
    // Only the last case offers a newer version. CheckUpdate reports it although SelfUpdate
    // refuses it for want of a key, so a reported update is not yet one that can be installed.
    EXPECT_EQ(found->has_value(), std::string(c.offered) == "0.1.87");
  }
}

}  // namespace
}  // namespace orvane::sync::update
