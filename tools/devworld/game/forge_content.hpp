// The demo world's Forge and NeoForge Maven repositories: each serves its
// loader's installer jar, put together at start in the real installers'
// format (install_profile.json in format version 1 with data, processors and
// libraries; the version JSON; a maven/ folder with the libraries whose
// address is empty; the processors' data files), and the libraries the
// version JSON and the install profile name with an address. The
// processors, the bootstrap launcher and the processors' expected outputs
// are built with the devworld (tools/forge-installer-standin).
#pragma once

#include <filesystem>
#include <string>

#include "app/demo_world.hpp"
#include "game/content.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

inline constexpr const char* kDemoForgeVersion = "47.3.0";
inline constexpr const char* kDemoNeoForgeVersion = "21.1.77";
using demo::kForgeMavenPath;
using demo::kNeoForgeMavenPath;

// What the stand-in's build left in its folder.
struct ForgeStandinFiles {
  std::string processorSupport, jarSplitter, binaryPatcher, bootstrapLauncher;
  std::string forgePatches, neoforgePatches;  // the installers' data/client-patches.zip
  // What the processors write on the demo client jar, for the digests.
  std::string forgeSlim, forgeExtra, forgeClient, neoforgeClient;
};

Result<ForgeStandinFiles> ReadForgeStandinFiles(const std::filesystem::path& folder);

// Adds both repositories, under `hostBase` (http://127.0.0.1:<port>) at
// kForgeMavenPath and kNeoForgeMavenPath, to `files`.
Result<> AddForgeRepositories(const std::string& hostBase, const ForgeStandinFiles& standin,
                              FileTable& files);

}  // namespace orvane::devworld
