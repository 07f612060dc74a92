// What a modpack's install must hold, taken from what the demo world serves,
// and a walk of the folders on disk that compares every file with it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/game_host.hpp"

namespace orvane::reliability {

// Expected SHA-1 (hex) by absolute path: the game root's client jar, version
// profile, asset index, asset objects, libraries (meta and Fabric hosts) and
// the native libraries unpacked from them, and the modpack's own files in
// its game folder.
using ExpectedFiles = std::map<std::filesystem::path, std::string>;

ExpectedFiles ExpectedInstall(const devworld::GameHost& host, const std::filesystem::path& gameRoot,
                              const std::filesystem::path& gameDir,
                              const std::filesystem::path& modpackFiles);

struct InstallCheck {
  int checked = 0;                      // expected files found on disk and hashed
  std::vector<std::string> wrong;       // expected files whose SHA-1 differs
  std::vector<std::string> missing;     // expected files not on disk
  std::vector<std::string> unexpected;  // files nobody expects
  // Fetches cut short, kept beside their final names for a later try to resume.
  std::vector<std::string> leftovers;
  // Temporaries of files being replaced as a whole, which only a kill leaves
  // beside the files' names; the next preparation removes them.
  std::vector<std::string> temporaries;

  // Every file present is right and nothing stray lies around but what a kill
  // leaves beside a file's name.
  bool SoundAfterKill() const { return wrong.empty() && unexpected.empty(); }
  // Every file present is right and nothing stray lies around.
  bool Sound() const { return SoundAfterKill() && temporaries.empty(); }
  // Sound, and nothing is missing.
  bool Complete() const { return Sound() && missing.empty(); }
  std::string Describe() const;
};

// Walks every file under `roots` and compares it with `expected`. Files the
// launcher makes itself (the launcher profile, the Fabric installer and
// profile, the verification index, the demo game's report) are allowed as
// they are; the natives record must name exactly the native libraries
// expected beside it; partial fetches (".<name>.part" and its validator) and
// folders of an unpacking stopped midway are listed apart, as they lie beside
// final names, never under them.
InstallCheck CheckInstall(const ExpectedFiles& expected,
                          const std::vector<std::filesystem::path>& roots);

// Files checked across the whole test binary, for its summary.
int FilesCheckedSoFar();

}  // namespace orvane::reliability
