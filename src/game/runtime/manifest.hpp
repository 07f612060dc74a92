// The game's Java runtime manifest: the index ("all.json": platform key →
// component → releases, newest first) and each component's file list.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/meta/hash_sha1.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

// A file the manifest points at: {sha1, size, url}.
struct RemoteFile {
  meta::HashSha1 Sha1;
  std::int64_t Size = 0;
  std::string URL;
};

struct RuntimeRelease {
  RemoteFile Manifest;  // the component's file list
  std::string Version;  // "version"."name", for the log
};

// One entry of a component's file list. Only the "raw" download is used.
struct RuntimeEntry {
  std::string Type;  // "file", "directory" or "link"
  bool Executable = false;
  RemoteFile Raw;      // for files
  std::string Target;  // for links, relative to the link's folder
};

struct ComponentManifest {
  std::map<std::string, RuntimeEntry> Files;  // by "/"-separated path in the runtime
};

Result<> ReadJSON(const nlohmann::json& j, RemoteFile& f);
Result<> ReadJSON(const nlohmann::json& j, RuntimeRelease& r);
Result<> ReadJSON(const nlohmann::json& j, RuntimeEntry& e);
Result<> ReadJSON(const nlohmann::json& j, ComponentManifest& m);

}  // namespace orvane::runtime
