#include "sync/update/self_update.hpp"

#include "platform/folders.hpp"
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
  if (client == nullptr) return Fail("unable to check update: no sync service client");
  pb::HasUpdateRequest request;
  *request.mutable_version() = *version;
  request.set_platform(*platform);
  // A service that takes the question and never answers must not hold the launcher.
  auto answer = client->HasUpdate(ctx.WithTimeout(settings.stallLimit), request);
  if (!answer) return Fail(Wrap(answer.error(), "unable to check update: {}", answer.error()));
  return Asked{*platform, *version, std::move(*answer)};
}

}  // namespace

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
  if (!asked->answer.has_update()) return std::optional<pb::Version>();
  return std::optional<pb::Version>(asked->answer.last_version());
}

Result<bool> SelfUpdate(const orvane::Context& ctx, TSyncClient* client,
                        const UpdateSettings& settings) {
  log::Info("self update");
  if (settings.buildType == "dev") return false;
  auto asked = ask(ctx, client, settings);
  if (!asked) return Fail(asked.error());
  const auto& answer = asked->answer;
  if (!answer.has_update()) {
    log::Info("no update available");
    return false;
  }

  // Checked before anything is downloaded: the signature covers the digest
  // that the patched executable must have.
  if (HasPublicKey(settings.publicKey)) {
    if (auto verified = VerifyUpdateSignature(settings.publicKey, answer.last_sha256(),
                                              answer.last_signature());
        !verified) {
      log::Error("refusing update {}: {}", VerString(answer.last_version()), verified.error());
      return Fail(Wrap(verified.error(), "unable to self update: {}", verified.error()));
    }
  } else {
    log::Warning("update {} is not signed: no update key is configured",
                 VerString(answer.last_version()));
  }

  pb::GetUpdateRequest request;
  *request.mutable_from() = asked->version;
  *request.mutable_to() = answer.last_version();
  request.set_sha256(answer.last_sha256());
  request.set_platform(asked->platform);
  // The call's own context, so that a stalled stream can be ended.
  const Context call = ctx.WithCancel();
  auto stream = client->GetUpdate(call, request);
  if (!stream) return Fail(Wrap(stream.error(), "unable to get update: {}", stream.error()));
  log::Info("update downloaded");

  stallGuard guarded(call, std::move(*stream), settings.stallLimit);
  streamReader reader(guarded);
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
      const Error stall = StalledError(stalled->limit);
      failure = Wrap(stall, "unable to read tsync response {}", stall);
    }
    log::Error("unable to self update: {}", failure);
    if (const auto* rollback = failure.Find<RollbackFailed>()) {
      log::Error("unable to rollback from bad update: {}", rollback->rollback);
    }
    return Fail(failure);
  }
  return {};
}

}  // namespace orvane::sync::update
