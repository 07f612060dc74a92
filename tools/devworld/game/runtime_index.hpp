// The demo world's Java runtime index, in the game's own format: all.json and
// one file list per component, made from the community archive the demo
// world serves (a jlink image of the machine's JDK). The machine has one JDK,
// so every component ("jre-legacy", "java-runtime-gamma",
// "java-runtime-delta", ...) is that same image under its own name.
#pragma once

#include <string>
#include <string_view>

#include "game/content.hpp"
#include "util/error.hpp"
#include "world.hpp"

namespace orvane::devworld {

// The index, the component manifests and every file, by request path, for
// the platform key `platform` ("linux", "windows-x64"). `archive` is a ZIP
// whose one top folder is the runtime's home; `base` is the static host's
// address.
Result<FileTable> RuntimeIndexFiles(std::string_view archive, const std::string& base,
                                    const std::string& platform);

}  // namespace orvane::devworld
