// Everything the demo world's game services serve, generated at start from
// the published formats: the version manifest, one vanilla profile shaped
// like the real 1.20.1 profile (and a copy of it as 1.21.1 on Java 21) and
// one in the older 1.12.2 form, their asset index and objects, libraries and
// native archives, the Fabric loader profile and its Maven artifacts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace orvane::devworld {

inline constexpr const char* kDemoGameVersion = "1.20.1";
// The same demo game as a version that names Java 21 ("java-runtime-delta").
inline constexpr const char* kDemoJava21GameVersion = "1.21.1";
// A version in the older profile form ("minecraftArguments", natives by
// classifier); no sample modpack uses it.
inline constexpr const char* kDemoLegacyVersion = "1.12.2";
inline constexpr const char* kDemoLoaderVersion = "0.15.11";
inline constexpr const char* kDemoAssetIndex = "5";

struct ServedFile {
  std::string body;
  std::string contentType;
};

// Files by request path ("/mc/game/version_manifest.json", ...).
using FileTable = std::map<std::string, ServedFile>;

struct ForgeStandinFiles;

struct GameContentInput {
  std::string metaBase;    // http://127.0.0.1:<port> of the game-metadata host
  std::string fabricBase;  // http://127.0.0.1:<port> of the Fabric host
  std::string clientJar;   // bytes of the demo game's client jar
  std::string loaderJar;   // bytes of the demo Fabric loader jar
  // The Forge and NeoForge stand-ins (forge_content.hpp), served on the Fabric host.
  const ForgeStandinFiles* forgeStandin = nullptr;
};

struct GameContent {
  FileTable meta;  // manifest, profiles, asset index, client jar, /libraries/, /assets/
  // /v2/versions/loader/..., /maven/...; the Forge and NeoForge repositories.
  FileTable fabric;
  // Beside every artifact under /libraries/ and the Maven folders, <path>.sha1 holds
  // its SHA-1 in hexadecimal, as Maven repositories publish it.
  std::size_t assetObjects = 0;
};

Result<GameContent> BuildGameContent(const GameContentInput& input);

// group:artifact:version[:classifier][@ext] -> its path in a Maven repository.
std::string MavenPath(const std::string& name);

// A small real jar standing in for library `name`: a manifest (naming the
// module `moduleName` when given) and a text file naming the library.
Result<std::string> PlainJar(const std::string& name, const std::string& moduleName = "");

// Hexadecimal digests of `bytes`.
std::string Sha1Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);

}  // namespace orvane::devworld
