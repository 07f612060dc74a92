// Where the Java runtime comes from. The launcher's compiled-in settings fill
// this in: production values for the release build, the demo world's
// loopback static host for the demo builds, and tests use their own servers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/traits.hpp"

namespace orvane::runtime {

struct RuntimeSettings {
  // Base address of the community's static file host, without the final
  // "/"; the archive is fetched from <base>/<traits.runtimeArchive>. No
  // default: the build's settings must name the host.
  std::string staticHostBase;
  // SHA-256 of that archive, 64 hexadecimal digits. An archive with another
  // digest is refused before anything is written; so is every archive while
  // this is empty.
  std::string archiveSha256;
  // The archive is refused once more than this many bytes have arrived; a
  // runtime archive is some tens of megabytes.
  std::uint64_t archiveSizeLimit = 256u << 20;
  // Names the archive, the java program and the cache folder layout.
  platform::PlatformTraits traits = platform::PlatformTraits::Current();
};

}  // namespace orvane::runtime
