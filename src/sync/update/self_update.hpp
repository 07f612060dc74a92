// The launcher's self-update: ask the sync service for a newer launcher, stream
// its patch, apply it to the running executable and report whether the
// executable was replaced (the caller then tells the flow, which offers a
// restart).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/traits.hpp"
#include "sync/client.hpp"
#include "sync/update/applier.hpp"
#include "sync/update/byte_reader.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::sync::update {

struct UpdateSettings {
  std::string version;    // the launcher's own version
  std::string buildType;  // the shell's build type; "dev" never updates
  platform::PlatformTraits traits = platform::PlatformTraits::Current();
  std::string platform = traits.shellPlatform;  // the shell's platform text
  std::string arch;                             // the shell's architecture text ("amd64")
  std::filesystem::path executable;             // empty: the running executable
  // Ed25519 key that must have signed an update (signature.hpp). Blank: no
  // update is applied, unless `allowUnsigned` (the build setting, on in demo
  // and development builds) lets unsigned ones through with a warning.
  std::string publicKey;
  bool allowUnsigned = false;
  FileOps ops = FileOps::Real();
};

// "windows" → Windows, "darwin" → MacOS, "linux" → Linux; anything else fails
// with "unsupported platform: <text>".
Result<pb::Platform> UpdatePlatform(std::string_view platform);

// Whether the service offers a launcher newer than this one: its version, or
// nothing.
Result<std::optional<pb::Version>> CheckUpdate(const orvane::Context& ctx, TSyncClient* client,
                                               const UpdateSettings& settings);

// Updates the executable when the service offers a newer launcher. True when
// the executable was replaced; false when there was nothing to do (a "dev"
// build, or no update). An offer that is not newer than this launcher, or
// whose signature does not cover this platform, architecture, version and
// digest, is refused before anything is downloaded or written.
Result<bool> SelfUpdate(const orvane::Context& ctx, TSyncClient* client,
                        const UpdateSettings& settings);

// Applies the patch that `patch` yields to the executable, checking the result
// against `sha256`; logs a failure (and a failed rollback) at error level.
Result<> CheckAndSelfUpdate(ByteReader& patch, std::string_view sha256,
                            const UpdateSettings& settings);

}  // namespace orvane::sync::update
