// Where the Java runtimes come from. The launcher's compiled-in settings fill
// this in: production values for the release build, the demo world's
// loopback hosts for the demo builds, and tests use their own servers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/traits.hpp"

namespace orvane::runtime {

// A community runtime archive on the static host.
struct RuntimeArchive {
  std::string name;    // file name: <staticHostBase>/<name>
  std::string sha256;  // 64 hexadecimal digits; empty: no archive, the index serves
  std::string home;    // the top folder in the archive that holds the runtime
};

struct RuntimeSettings {
  // The game's Java runtime index ("all.json"); every runtime no archive
  // stands in for comes from it. No default: the build's settings name it.
  std::string manifestURL;
  // Base address of the community's static file host, without the final
  // "/"; the archive is fetched from <base>/<traits.runtimeArchive>. Empty:
  // no archive stands in for the index.
  std::string staticHostBase;
  // SHA-256 of that archive, 64 hexadecimal digits. An archive with another
  // digest is refused before anything is written. Empty: the archive is not
  // used.
  std::string archiveSha256;
  // Community archives on the static host that win over the runtime index,
  // by Java major version.
  std::map<int, RuntimeArchive> archiveOverrides;
  // The archive is refused once more than this many bytes have arrived; a
  // runtime archive is some tens of megabytes.
  std::uint64_t archiveSizeLimit = 256u << 20;
  // Names the archive, the java program, the index's platform key and the
  // cache folder layout.
  platform::PlatformTraits traits = platform::PlatformTraits::Current();

  // The archive for Java `major`: the override listed for it; for Java 17,
  // when none is listed, the traits' archive with archiveSha256 (the
  // community's archive of old). None while the static host or the archive's
  // digest is empty: the runtime index provides it.
  std::optional<RuntimeArchive> ArchiveFor(int major) const;
};

}  // namespace orvane::runtime
