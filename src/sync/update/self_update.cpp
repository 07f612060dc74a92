/*
 * Asks the sync service for a newer launcher and, for SelfUpdate, patches the executable with the
 * streamed answer. CheckUpdate and SelfUpdate share ask, which keeps the platform and version it
 * sent beside the reply, so later steps judge the same values. SelfUpdate checks the offer before
 * it requests the download, then wraps the stream as a ByteReader for CheckAndSelfUpdate, which
 * settles the target path, applies the patch and logs failures.
 */
#include "sync/update/self_update.hpp"

#include "platform/folders.hpp"
#include "sync/stall_guard.hpp"
#include "sync/stream_reader.hpp"
#include "sync/update/bspatch.hpp"
#include "sync/update/signature.hpp"
#include "sync/version.hpp"
#include "util/log.hpp"

namespace orvane::sync::update {

namespace {

struct Asked {
  pb::Platform platform;
  pb::Version version;
  pb::HasUpdateResponse answer;
};

// Maps the platform, parses the own version and asks the service.
Result<Asked> ask(const orvane::Context& ctx, TSyncClient* client, const UpdateSettings& settings) {
  auto platform = UpdatePlatform(settings.platform);
  if (!platform) return Fail(platform.error());
  auto version = ParseVersion(settings.version);
  if (!version) return Fail(version.error());
  // Tested after the platform and version, so unusable settings are reported first even when there
  // is no client.
  if (client == nullptr) return Fail("unable to check update: no sync service client");
  pb::HasUpdateRequest request;
  *request.mutable_version() = *version;
  request.set_platform(*platform);
  auto answer = client->HasUpdate(ctx, request);
  if (!answer) return Fail(Wrap(answer.error(), "unable to check update: {}", answer.error()));
  return Asked{*platform, *version, std::move(*answer)};
}

bool offersNewer(const Asked& asked) {
  // The service's flag alone is not enough: the offered version must also compare above this
  // launcher's own.
  return asked.answer.has_update() && Less(asked.version, asked.answer.last_version());
}

// Whether the offer may be applied: newer than this launcher, and signed for
// this platform, architecture, version and digest (or unsigned where the build
// allows it). Nothing has been downloaded yet.
Result<> checkOffer(const Asked& asked, const UpdateSettings& settings) {
  const auto& answer = asked.answer;
  if (!offersNewer(asked)) {
    return Fail("offered version {} is not newer than {}", VerString(answer.last_version()),
                VerString(asked.version));
  }
  // With a key configured the signature alone decides. allowUnsigned is looked at only when the
  // key is blank, so it cannot excuse a missing or wrong signature.
  if (HasPublicKey(settings.publicKey)) {
    // The message is rebuilt from this launcher's own platform and architecture, so a signature
    // made for another target does not match.
    return VerifyUpdateSignature(settings.publicKey,
                                 UpdateMessage(settings.platform, settings.arch,
                                               answer.last_version(), answer.last_sha256()),
                                 answer.last_signature());
  }
  if (!settings.allowUnsigned) return Fail("this build has no update key to check updates with");
  log::Warning("update {} is not signed: no update key is configured",
               VerString(answer.last_version()));
  return {};
}

}  // namespace

// The match is exact and case-sensitive: "Windows" is refused.
Result<pb::Platform> UpdatePlatform(std::string_view platform) {
  if (platform == "windows") return pb::Windows;
  if (platform == "darwin") return pb::MacOS;
  if (platform == "linux") return pb::Linux;
  return Fail("unsupported platform: {}", platform);
}

Result<std::optional<pb::Version>> CheckUpdate(const orvane::Context& ctx, TSyncClient* client,
                                               const UpdateSettings& settings) {
  auto asked = ask(ctx, client, settings);
  if (!asked) return Fail(asked.error());
  // An offer that is not newer gives an empty result here, while SelfUpdate treats the same offer
  // as an error.
  if (!offersNewer(*asked)) return std::optional<pb::Version>();
  return std::optional<pb::Version>(asked->answer.last_version());
}

Result<bool> SelfUpdate(const orvane::Context& ctx, TSyncClient* client,
                        const UpdateSettings& settings) {
  log::Info("self update");
  // Returns before ask, so a dev build sends no request.
  if (settings.buildType == "dev") return false;
  auto asked = ask(ctx, client, settings);
  if (!asked) return Fail(asked.error());
  const auto& answer = asked->answer;
  if (!answer.has_update()) {
    log::Info("no update available");
    return false;
  }

  if (auto accepted = checkOffer(*asked, settings); !accepted) {
    log::Error("refusing update {}: {}", VerString(answer.last_version()), accepted.error());
    return Fail(Wrap(accepted.error(), "unable to self update: {}", accepted.error()));
  }

  pb::GetUpdateRequest request;
  *request.mutable_from() = asked->version;
  *request.mutable_to() = answer.last_version();
  // The digest that checkOffer put into the signed message is also the one requested here and the
  // one CheckAndSelfUpdate gets below.
  request.set_sha256(answer.last_sha256());
  request.set_platform(asked->platform);
  auto stream = client->GetUpdate(ctx, request);
  if (!stream) return Fail(Wrap(stream.error(), "unable to get update: {}", stream.error()));
  log::Info("update downloaded");

  StreamReader reader(**stream);
  // patch captures reader by reference, so reader must stay alive until CheckAndSelfUpdate has
  // returned.
  ByteReader patch = ReaderOf(reader);
  if (auto applied = CheckAndSelfUpdate(patch, answer.last_sha256(), settings); !applied) {
    return Fail(Wrap(applied.error(), "unable to self update: {}", applied.error()));
  }
  log::Info("self update done");
  return true;
}

Result<> CheckAndSelfUpdate(ByteReader& patch, std::string_view sha256,
                            const UpdateSettings& settings) {
  ApplyOptions options{settings.executable, std::string(sha256), settings.traits, settings.ops};
  if (options.target.empty()) {
    auto exe = platform::ExecutablePath();
    if (!exe) {
      log::Error("unable to self update: {}", exe.error());
      return Fail(exe.error());
    }
    options.target = *exe;
  }
  auto applied = ApplyUpdate(patch, options);
  if (!applied) {
    Error failure = applied.error();
    // A stream that went silent inside the extra block reads as a corrupt
    // patch; say what happened, as a stall in the first blocks does.
    if (const auto* stalled = failure.Find<StreamStalled>();
        stalled && failure.Is<CorruptPatch>()) {
      // The stall error is built anew from the limit and replaces the old failure, so the log and
      // the caller get the stall instead of "corrupt patch".
      const Error stall = StalledError(stalled->limit);
      failure = Wrap(stall, "unable to read tsync response {}", stall);
    }
    log::Error("unable to self update: {}", failure);
    // A failed rollback gets a log line of its own; the error returned is still the update
    // failure.
    if (const auto* rollback = failure.Find<RollbackFailed>()) {
      log::Error("unable to rollback from bad update: {}", rollback->rollback);
    }
    return Fail(failure);
  }
  return {};
}

}  // namespace orvane::sync::update
