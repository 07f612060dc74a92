// A small game version held in memory, files for it served over HTTP on
// 127.0.0.1, and a player credential, for the launcher tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/content.hpp"
#include "game/credential.hpp"
#include "game/meta/artifact.hpp"
#include "game/meta/file_server.hpp"
#include "game/meta/game_root.hpp"
#include "game/meta/hash_sha1.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game/settings.hpp"
#include "support/temp_dir.hpp"

namespace orvane::game::test {

using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;

// The conversion's result is dereferenced unchecked, which relies on Sha1Hex returning a
// well-formed hex digest.
inline net::Sha1Digest digestOf(std::string_view bytes) {
  return *meta::convertSha1(devworld::Sha1Hex(bytes));
}

// A version whose answers come from its fields and a few constants, with no profile read from
// disk. Set root before use, because the folders are built from it at each call: root "/tmp/x"
// puts the client jar at "/tmp/x/versions/1.0/1.0.jar", and an empty root would point at
// "/versions".
struct FakeVersion : meta::MinecraftVersion {
  std::string root;
  std::vector<std::string> jvm, game;
  // Game arguments a feature switches on, after the plain ones.
  std::map<std::string, std::vector<std::string>> featureGame;
  std::vector<meta::JSONVanillaLibrary> libraries;
  meta::AssetsList assets;
  std::vector<std::shared_ptr<const net::DownloadInfo>> jars;

  std::vector<std::string> ArgumentsGame(const meta::FeatureSet& features) const override {
    auto out = game;
    // The map is walked in key order, so switched-on features add their arguments sorted by
    // feature name, not in the order a test added them. With game {"--a"} and featureGame {"x":
    // {"--b"}}, asking for "x" gives "--a", "--b", and asking for nothing gives "--a".
    for (const auto& [feature, values] : featureGame)
      if (features.contains(feature)) out.insert(out.end(), values.begin(), values.end());
    return out;
  }
  // Tells whether the version has arguments for the feature at all, whether or not it is switched
  // on.
  bool UsesGameFeature(std::string_view feature) const override {
    return featureGame.contains(std::string(feature));
  }
  std::vector<std::string> ArgumentsJVM() const override { return jvm; }
  std::string AssetIndex() const override { return "5"; }
  std::string AssetsDir() const override { return root + "/assets"; }
  // The version name 1.0 is also written out in NativesDir, VersionName and clientJar, so a change
  // has to reach all of them.
  std::string ClientJAR() const override { return root + "/versions/1.0/1.0.jar"; }
  std::string LibrariesDir() const override { return root + "/libraries"; }
  // Hands out a reference to the field, so the fake must outlive its use, and assets added later
  // show through it. ListLibraries and ListJARs return copies of their lists instead.
  const meta::AssetsList& ListAssets() const override { return assets; }
  std::vector<std::shared_ptr<const net::DownloadInfo>> ListJARs() const override { return jars; }
  std::vector<meta::JSONVanillaLibrary> ListLibraries() const override { return libraries; }
  std::string MainClass() const override { return "net.minecraft.client.main.Main"; }
  std::string NativesDir() const override { return root + "/versions/1.0/natives"; }
  std::string RootDir() const override { return root; }
  std::string VersionName() const override { return "1.0"; }
  const meta::JSONVanillaClientLogging& ClientLogging() const override { return logging; }
  meta::JSONVanillaClientLogging logging;
  runtime::JavaVersion Java() const override { return {"java-runtime-gamma", 17}; }
  std::vector<std::string> ProfileFiles() const override { return profiles; }
  std::vector<std::string> profiles;  // relative to root
};

// Digest and size are computed from `content`, but nothing is served here. A download passes its
// check only if the same bytes stand at `url`.
inline meta::JSONVanillaArtifact artifact(const std::string& path, std::string_view content,
                                          const std::string& url) {
  meta::JSONVanillaArtifact a;
  a.Path = path;
  a.Sha1 = meta::HashSha1(devworld::Sha1Hex(content));
  a.Size = static_cast<std::int64_t>(content.size());
  a.URL = url;
  return a;
}

// A library with no rules whose artifact is served by `server`.
inline meta::JSONVanillaLibrary library(meta::test::FileServer& server, const std::string& path,
                                        const std::string& content, bool serve = true) {
  // With `serve` false the library still has its full address, digest and size, but this call puts
  // no file behind them.
  if (serve) server.Put("/libraries/" + path, content);
  meta::JSONVanillaLibrary lib;
  lib.Name = path;
  lib.Downloads.Artifact = artifact(path, content, server.Base() + "/libraries/" + path);
  return lib;
}

// Adds a native archive (bytes given) for Linux and Windows to `lib`.
inline void addNatives(meta::test::FileServer& server, meta::JSONVanillaLibrary& lib,
                       const std::string& path, const std::string& archive) {
  // One archive serves both systems, so a test can switch platform traits without other data. Call
  // this before copying `lib` into a version, since it changes the object it is given.
  server.Put("/libraries/" + path, archive);
  const auto a = artifact(path, archive, server.Base() + "/libraries/" + path);
  // These values are the keys looked up in Classifiers, so they must match the two entries filled
  // below.
  lib.Natives.Linux = "natives-linux";
  lib.Natives.Windows = "natives-windows";
  lib.Downloads.Classifiers["natives-linux"] = a;
  lib.Downloads.Classifiers["natives-windows"] = a;
}

// The bytes of a ZIP archive, made by the zip tool in `dir`, holding one
// file `name` with `content`.
inline std::string zipOf(const std::filesystem::path& dir, const std::string& name,
                         const std::string& content) {
  // `name` goes into the shell command unquoted, so it has to be a plain file name without spaces
  // or shell characters.
  WriteFile(dir / "zipsrc" / name, content);
  const auto archive = dir / "natives.zip";
  // The zip tool adds to an archive that already exists, so a leftover from an earlier call in the
  // same `dir` would bring its old entry along.
  std::filesystem::remove(archive);
  // Changing into the source folder first stores the entry as `name` alone, without the path of
  // the temporary folder.
  const std::string cmd =
      "cd '" + (dir / "zipsrc").string() + "' && zip -q '" + archive.string() + "' " + name;
  // Needs the zip tool on the PATH. An ASSERT cannot stand here, because it returns without a
  // value and this function returns a string.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  auto bytes = ReadFile(archive);
  std::filesystem::remove_all(dir / "zipsrc");
  return bytes;
}

// Serves the jar and returns its download entry, which the caller still has to add to the
// version's `jars`. The address is the same for each call, so use one client jar per server.
inline std::shared_ptr<const net::DownloadInfo> clientJar(meta::test::FileServer& server,
                                                          const std::string& content) {
  server.Put("/client.jar", content);
  meta::JSONVanillaClientJAR entry{meta::HashSha1(devworld::Sha1Hex(content)),
                                   static_cast<std::int64_t>(content.size()),
                                   server.Base() + "/client.jar"};
  return std::make_shared<meta::GameJar>(entry, "1.0");
}

// Serves an asset and records it in the version under `name`; a repeated name replaces the earlier
// entry.
inline void addAsset(meta::test::FileServer& server, FakeVersion& v, const std::string& name,
                     const std::string& content) {
  meta::AssetItem item;
  item.Hash = meta::HashSha1(devworld::Sha1Hex(content));
  item.Size = static_cast<std::int64_t>(content.size());
  item.storeBase = server.Base() + "/assets/";
  const auto& hex = item.Hash.Text();
  // The address is built from the digest, not the name: a digest starting "ab12" is served at
  // "/assets/ab/ab12...". Two names with equal content therefore share one address.
  server.Put("/assets/" + hex.substr(0, 2) + "/" + hex, content);
  v.assets.Objects[name] = item;
}

// The defaults form a usable credential, and a test overrides a field by assigning it before the
// launch reads it.
struct Player : PlayerCredential {
  std::string token = "secret-token-123", id = "0f5e5a1e-uuid", name = "Steve";
  std::string AccessToken() const override { return token; }
  std::string ID() const override { return id; }
  std::string Name() const override { return name; }
  std::string Xuid() const override { return xuid; }
  std::string xuid;  // none unless a test sets it
};

inline GameSettings settingsFor(const platform::PlatformTraits& traits) {
  GameSettings s;
  s.meta.traits = traits;
  // The runtime settings hold traits of their own, so both are set; otherwise the game and its
  // Java could be prepared for different platforms.
  s.meta.runtime.traits = traits;
  s.meta.appFolder = meta::test::kAppFolder;
  // Java 17 from an archive on a host never asked: the runtime stays out of
  // the launcher's files.
  s.meta.runtime.staticHostBase = "http://127.0.0.1:1";
  s.meta.runtime.archiveSha256 = std::string(64, '0');
  s.launcherName = "OrvaneLauncher";
  s.launcherVersion = "0.1.86";
  return s;
}

}  // namespace orvane::game::test
