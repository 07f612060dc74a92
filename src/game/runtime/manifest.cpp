/*
 * Turns the JSON of the runtime index and of a component's file list into the structs that a
 * runtime is planned from. The readers nest, from a manifest to its entries, their downloads and
 * the remote file inside. The two local structs exist only to reach one level deeper, and their
 * single field is moved into the public struct.
 */
#include "game/runtime/manifest.hpp"

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"

namespace orvane::runtime {

namespace {

struct ReleaseVersion {
  std::string Name;
};

Result<> ReadJSON(const nlohmann::json& j, ReleaseVersion& v) {
  return json::Fields(j, "runtime version").Optional("name", v.Name).Done();
}

struct EntryDownloads {
  RemoteFile Raw;
};

Result<> ReadJSON(const nlohmann::json& j, EntryDownloads& d) {
  return json::Fields(j, "downloads").Optional("raw", d.Raw).Done();
}

}  // namespace

Result<> ReadJSON(const nlohmann::json& j, RemoteFile& f) {
  auto read = json::Fields(j, "runtime file")
                  .Required("sha1", f.Sha1)
                  .Required("size", f.Size)
                  .Required("url", f.URL)
                  .Done();
  // Size is signed, so a negative number can be read and has to be caught here; zero is accepted.
  if (read && f.Size < 0) return Fail("runtime file: size {} is negative", f.Size);
  return read;
}

Result<> ReadJSON(const nlohmann::json& j, RuntimeRelease& r) {
  ReleaseVersion version;
  auto read = json::Fields(j, "runtime release")
                  .Required("manifest", r.Manifest)
                  .Optional("version", version)
                  .Done();
  r.Version = std::move(version.Name);
  return read;
}

Result<> ReadJSON(const nlohmann::json& j, RuntimeEntry& e) {
  EntryDownloads downloads;
  auto read = json::Fields(j, "runtime entry")
                  .Required("type", e.Type)
                  .Optional("executable", e.Executable)
                  .Optional("downloads", downloads)
                  .Optional("target", e.Target)
                  .Done();
  if (!read) return read;
  e.Raw = std::move(downloads.Raw);
  // A missing "downloads" or "raw" leaves the URL empty, so this one test covers both. An unknown
  // type passes here and is refused later by planFiles.
  if (e.Type == "file" && e.Raw.URL.empty())
    return Fail("runtime entry: a file without a download");
  if (e.Type == "link" && e.Target.empty()) return Fail("runtime entry: a link without a target");
  return {};
}

Result<> ReadJSON(const nlohmann::json& j, ComponentManifest& m) {
  return json::Fields(j, "runtime manifest").Required("files", m.Files).Done();
}

}  // namespace orvane::runtime
