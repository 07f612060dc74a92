// Which library files a launch needs: the jars and native archives of the
// libraries this system's rules allow.
#pragma once

#include <vector>

#include "game/meta/minecraft_version.hpp"

namespace orvane::game {

struct LibraryFile {
  meta::JSONVanillaArtifact artifact;
  bool native = false;  // a native archive, unpacked into the natives folder
};

// In profile order: each allowed library's jar (when it names one), then its
// native archive for this system (when it has one). A file that several
// libraries name is listed once, where it is first named.
std::vector<LibraryFile> LibraryFiles(const meta::MinecraftVersion& mc,
                                      const meta::RuleEnvironment& rules);

}  // namespace orvane::game
