/*
 * Flattens a version's library list into files, with one set of artifact paths shared by jars and
 * native archives, so a path first added as a jar stays non-native even if a later library names
 * it as natives.
 */
#include "game/library_files.hpp"

#include <set>

namespace orvane::game {

std::vector<LibraryFile> LibraryFiles(const meta::MinecraftVersion& mc,
                                      const meta::RuleEnvironment& rules) {
  std::vector<LibraryFile> out;
  std::set<std::string> paths;
  auto add = [&](const meta::JSONVanillaArtifact& artifact, bool native) {
    if (paths.insert(artifact.Path).second) out.push_back({artifact, native});
  };
  for (const auto& library : mc.ListLibraries()) {
    if (!library.NativeAllows(rules)) continue;
    if (!library.Downloads.Artifact.Path.empty()) add(library.Downloads.Artifact, false);
    if (auto archive = library.GetNatives(rules.traits)) add(*archive, true);
  }
  return out;
}

}  // namespace orvane::game
