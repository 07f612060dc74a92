/*
 * Loads the modpack catalogue from modpacks.json and describes the files of each modpack on disk.
 * LoadCatalogue checks and converts every entry once, and refuses the whole catalogue if one is
 * bad. File contents are not kept: BuildManifest walks the modpack's folder and hashes what it
 * finds on each call, so edits there show up in the next manifest. The id ties the two together,
 * as it names both the entry and its folder under the root.
 */
#include "sync/catalogue.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/file_system.hpp"
#include "sync/launcher_json.hpp"
#include "sync/version.hpp"
#include "util/json_read.hpp"

namespace orvane::devworld {

namespace {

namespace fs = std::filesystem;

// One entry of modpacks.json as written; versions are texts such as "1.20.1".
struct CatalogueEntry {
  // Only the id is required. A key left out of the file keeps the default given here, and an empty
  // version text later means that no version is set.
  std::string id, name, description, icon;
  std::string modpackVersion, minecraftVersion, loaderVersion;
  std::string serverAddress;
  bool hidden = false, online = false;
  std::vector<std::string> players;
};

Result<> ReadJSON(const nlohmann::json& j, CatalogueEntry& e) {
  return json::Fields(j, "modpack")
      .Required("id", e.id)
      .Optional("name", e.name)
      .Optional("description", e.description)
      .Optional("icon", e.icon)
      .Optional("modpackVersion", e.modpackVersion)
      .Optional("minecraftVersion", e.minecraftVersion)
      .Optional("loaderVersion", e.loaderVersion)
      .Optional("serverAddress", e.serverAddress)
      .Optional("hidden", e.hidden)
      .Optional("online", e.online)
      .Optional("players", e.players)
      .Done();
}

// Converts one entry, stopping at the first error. Messages after the id check name the modpack,
// and LoadCatalogue puts the file name in front.
Result<CatalogueModpack> readModpack(const fs::path& root, const nlohmann::json& j) {
  CatalogueEntry entry;
  if (auto read = ReadJSON(j, entry); !read) return Fail(read.error());
  const std::string& id = entry.id;
  // The id becomes a folder name below, so it has to pass this check before it is joined to the
  // root.
  if (!platform::IsPlainName(id)) {
    return Fail("invalid modpack id {:?}", id);
  }
  CatalogueModpack pack;
  auto& meta = pack.meta;
  meta.mutable_modpack()->set_id(id);
  meta.set_name(entry.name);
  meta.set_description(entry.description);
  meta.set_icon(entry.icon);
  // Taken from the JSON directly, as CatalogueEntry has no field for it. Without the key, the
  // launcher stays unset in the metadata.
  if (auto it = j.find("launcher"); it != j.end()) {
    auto launcher = sync::LauncherFromJSON(*it);
    if (!launcher) return Fail(Wrap(launcher.error(), "modpack {}: {}", id, launcher.error()));
    meta.set_launcher(*launcher);
  }
  // Pairs each text with the accessor of the field it fills, so that the three versions share one
  // parse and one error message. The references point into `entry`, which outlives the table.
  const struct {
    const char* key;
    const std::string& text;
    pb::Version* (pb::ModpackMeta::*field)();
  } versions[] = {
      {"modpackVersion", entry.modpackVersion, &pb::ModpackMeta::mutable_modpack_version},
      {"minecraftVersion", entry.minecraftVersion, &pb::ModpackMeta::mutable_minecraft_version},
      {"loaderVersion", entry.loaderVersion, &pb::ModpackMeta::mutable_loader_version},
  };
  for (const auto& v : versions) {
    // Skipped before the accessor is called, because a mutable_ accessor would mark the field as
    // present even if nothing were written to it.
    if (v.text.empty()) continue;
    auto version = sync::ParseVersion(v.text);
    if (!version) {
      return Fail(
          Wrap(version.error(), "modpack {}: {} {:?}: {}", id, v.key, v.text, version.error()));
    }
    *(meta.*v.field)() = *version;
  }
  meta.set_server_address(entry.serverAddress);
  meta.set_hidden(entry.hidden);
  // Kept beside the metadata, not in it, so neither the online flag nor the players reach the
  // manifest.
  pack.online = entry.online;
  pack.players = std::move(entry.players);
  // Not checked for existence here. A modpack without this folder loads and has an empty file
  // list.
  pack.files = root / id / "files";
  return pack;
}

}  // namespace

// The result points into `modpacks`, so don't hold it across a change to that list. Null means the
// id is unknown.
const CatalogueModpack* Catalogue::Find(const std::string& id) const {
  for (const auto& m : modpacks) {
    if (m.meta.modpack().id() == id) return &m;
  }
  return nullptr;
}

Result<Catalogue> LoadCatalogue(const fs::path& root) {
  const fs::path file = root / "modpacks.json";
  std::ifstream in(file);
  if (!in) return Fail("unable to open {}", file.string());
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line tests.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Fail("{} is not a JSON object", file.string());
  Catalogue catalogue;
  auto it = doc.find("modpacks");
  if (it == doc.end() || !it->is_array()) return Fail("{} has no \"modpacks\" list", file.string());
  for (const auto& entry : *it) {
    auto pack = readModpack(root, entry);
    if (!pack) return Fail(Wrap(pack.error(), "{}: {}", file.string(), pack.error()));
    // Find returns the first match, so a second entry with the same id could never be reached.
    if (catalogue.Find(pack->meta.modpack().id())) {
      return Fail("{}: modpack {} is listed twice", file.string(), pack->meta.modpack().id());
    }
    catalogue.modpacks.push_back(std::move(*pack));
  }
  return catalogue;
}

// Walks all subfolders but lists regular files only, so an empty folder leaves no trace. A missing
// folder sets `ec` and gives an empty list.
std::vector<std::string> ListFiles(const CatalogueModpack& modpack) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(modpack.files, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file()) paths.push_back(it->path().lexically_relative(modpack.files));
  }
  // Path order compares part by part: a folder's files before a longer sibling name.
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> uris;
  uris.reserve(paths.size());
  // Forward slashes on every platform, which KindOf relies on to split off the top folder.
  for (const auto& p : paths) uris.push_back(p.generic_string());
  return uris;
}

// Decided by the top folder alone: "mods/a.jar" is Mod, while "mods-old/a.jar" and a plain file
// called "mods" are both Misc.
pb::FileMeta::Kind KindOf(const std::string& uri) {
  const std::string top = uri.substr(0, uri.find('/'));
  if (uri.find('/') != std::string::npos) {
    if (top == "mods") return pb::FileMeta::Mod;
    if (top == "config") return pb::FileMeta::Config;
  }
  return pb::FileMeta::Misc;
}

// One file that can't be opened fails the whole manifest, so a caller never gets a partial one.
Result<pb::Manifest> BuildManifest(const CatalogueModpack& modpack) {
  pb::Manifest manifest;
  *manifest.mutable_modpack() = modpack.meta;
  // One context serves all files, as the init call in the loop resets it. The unique_ptr frees it
  // on the early return too.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::vector<char> buf(64 * 1024);
  for (const auto& uri : ListFiles(modpack)) {
    std::ifstream in(modpack.files / uri, std::ios::binary);
    if (!in) return Fail("unable to open {}", (modpack.files / uri).string());
    EVP_DigestInit_ex(md.get(), EVP_sha1(), nullptr);
    std::uint64_t size = 0;
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      // The last read usually comes up short and fails the stream, yet its bytes still count. A
      // file of 100 KiB gives 65536 and then 36864 bytes; an empty file gives 0 and leaves the
      // loop here.
      const auto n = in.gcount();
      if (n <= 0) break;
      EVP_DigestUpdate(md.get(), buf.data(), static_cast<std::size_t>(n));
      size += static_cast<std::uint64_t>(n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(md.get(), digest, &len);
    auto* meta = manifest.add_files();
    auto* file = meta->mutable_file();
    file->set_modpack(modpack.meta.modpack().id());
    file->set_uri(uri);
    // The raw 20 bytes of the digest, not hex text.
    file->set_sha1(std::string(reinterpret_cast<const char*>(digest), len));
    file->set_size(static_cast<std::uint32_t>(size));
    meta->set_kind(KindOf(uri));
  }
  return manifest;
}

}  // namespace orvane::devworld
