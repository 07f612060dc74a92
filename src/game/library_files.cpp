/*
 * Turns a version's library list into the files Launcher::Create registers; one allowed library
 * can give a jar, a native archive, both or neither, and the flag tells them apart.
 */
#include "game/library_files.hpp"

namespace orvane::game {

std::vector<LibraryFile> LibraryFiles(const meta::MinecraftVersion& mc,
                                      const meta::RuleEnvironment& rules) {
  std::vector<LibraryFile> out;
  for (const auto& library : mc.ListLibraries()) {
    if (!library.NativeAllows(rules)) continue;
    if (!library.Downloads.Artifact.Path.empty())
      out.push_back({library.Downloads.Artifact, false});
    if (auto archive = library.GetNatives(rules.traits)) out.push_back({std::move(*archive), true});
  }
  return out;
}

}  // namespace orvane::game
