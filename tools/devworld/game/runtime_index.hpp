// The demo world's Java runtime index, in the game's own format: all.json and
// one file list per platform and component, made from the community archive
// the demo world serves (a jlink image of the machine's JDK) and, for the
// Windows launcher under Wine, an archive holding the stand-in java.exe. The
// machine has one JDK, so every component ("jre-legacy",
// "java-runtime-gamma", "java-runtime-delta", ...) of a platform is that same
// image under its own name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "game/content.hpp"
#include "util/error.hpp"
#include "world.hpp"

namespace orvane::devworld {

// One platform's runtime: `archive` is a ZIP whose one top folder is the
// runtime's home.
struct RuntimeImage {
  std::string platform;  // the index's platform key: "linux", "windows-x64"
  std::string_view archive;
};

// The index, the component manifests and every file, by request path, for
// each image's platform; `base` is the static host's address.
Result<FileTable> RuntimeIndexFiles(std::span<const RuntimeImage> images, const std::string& base);

}  // namespace orvane::devworld
