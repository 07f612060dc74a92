// The demo sync service's content, read from a folder:
//
//   <root>/modpacks.json   {"modpacks": [{"id", "name", "description", "icon",
//                            "launcher" (name or number), "modpackVersion",
//                            "minecraftVersion", "loaderVersion" ("1.2.3" or
//                            absent), "serverAddress" ("host:port" of the
//                            modpack's game server, or absent), "hidden",
//                            "online", "players": [...]}]}
//   <root>/<id>/files/...  the modpack's files, paths relative to its game
//                          folder; a stored name may carry "._CLIENT_"
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sync/tsync_pb.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

struct CatalogueModpack {
  pb::ModpackMeta meta;
  std::filesystem::path files;  // the files/ folder
  bool online = false;
  std::vector<std::string> players;
};

struct Catalogue {
  std::vector<CatalogueModpack> modpacks;

  const CatalogueModpack* Find(const std::string& id) const;
};

Result<Catalogue> LoadCatalogue(const std::filesystem::path& root);

// The files of a modpack as uris ("mods/a.jar"), folder by folder in lexical order.
std::vector<std::string> ListFiles(const CatalogueModpack& modpack);

// Mod under mods/, Config under config/, Misc elsewhere.
pb::FileMeta::Kind KindOf(const std::string& uri);

// The manifest with every file's size and SHA-1, read from disk now.
Result<pb::Manifest> BuildManifest(const CatalogueModpack& modpack);

}  // namespace orvane::devworld
