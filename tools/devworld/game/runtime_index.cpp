/*
 * Turns runtime ZIP archives into the files of a Java runtime index, as a table from request path
 * to content. Each archive is unpacked in memory, its files are stored under their SHA-1, and one
 * manifest lists them by path. That manifest is served again for each component name, and the
 * index points to these copies. Digests and sizes are computed from the very bytes that go into
 * the table, so a client that checks them finds them right.
 */
#include "game/runtime_index.hpp"

#include <zip.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace orvane::devworld {

namespace {

using nlohmann::ordered_json;

// The components the game's index lists, all served with the one image.
constexpr const char* kComponents[] = {"jre-legacy", "java-runtime-alpha", "java-runtime-beta",
                                       "java-runtime-gamma", "java-runtime-delta"};

// The archive is opened for reading, so it is discarded instead of closed: there are no changes to
// write back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// The size comes from the entry's ZIP record; a read that yields fewer bytes is an error, so a
// cut-off file never enters the table.
Result<std::string> readEntry(zip_t* z, zip_uint64_t index, zip_uint64_t size) {
  zip_file_t* file = zip_fopen_index(z, index, 0);
  if (file == nullptr) return Fail("open zip entry {}: {}", index, zip_strerror(z));
  std::string bytes(size, '\0');
  const auto read = zip_fread(file, bytes.data(), size);
  zip_fclose(file);
  if (read < 0 || static_cast<zip_uint64_t>(read) != size)
    return Fail("read zip entry {}: short read", index);
  return bytes;
}

// Unix archives keep the file mode in the upper 16 bits of the attributes. Mode 0755 contains the
// owner's execute bit 0100 and gives true, 0644 gives false, and so does an entry from another
// system.
bool executable(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0100) != 0;
}

// One image's files and manifests into `out`; its components for all.json.
Result<ordered_json> addImage(const RuntimeImage& image, const std::string& base, FileTable& out) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads straight from the image's bytes, which
  // must outlive the open archive.
  zip_source_t* source =
      zip_source_buffer_create(image.archive.data(), image.archive.size(), 0, &error);
  if (source == nullptr) return Fail("runtime archive: {}", zip_error_strerror(&error));
  std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!z) {
    // Opening takes over the source only when it succeeds, so after a failure it must be freed
    // here.
    zip_source_free(source);
    return Fail("runtime archive: {}", zip_error_strerror(&error));
  }

  ordered_json files = ordered_json::object();
  const auto count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z.get(), i, 0, &st) != 0) return Fail("runtime archive: entry {}", i);
    // Paths inside the home: the top folder's name left out.
    const std::string name = st.name;
    // "jdk/bin/java" becomes "bin/java". The entry "jdk/" itself and files beside the top folder
    // have no path inside the home and are skipped.
    const auto slash = name.find('/');
    if (slash == std::string::npos || slash + 1 == name.size()) continue;
    std::string path = name.substr(slash + 1);
    if (path.ends_with('/')) {
      path.pop_back();
      files[path] = {{"type", "directory"}};
      continue;
    }
    auto bytes = readEntry(z.get(), i, st.size);
    if (!bytes) return Fail(bytes.error());
    const auto sha = Sha1Hex(*bytes);
    // The digest is the address, so files with equal content share one object in the table.
    const auto url = base + "/java-runtime/objects/" + sha;
    files[path] = {
        {"type", "file"},
        {"executable", executable(z.get(), i)},
        {"downloads", {{"raw", {{"sha1", sha}, {"size", bytes->size()}, {"url", url}}}}}};
    // The bytes move out here, after the digest, the size and the manifest entry have been taken
    // from them.
    out["/java-runtime/objects/" + sha] = ServedFile{std::move(*bytes), "application/octet-stream"};
  }

  // Dumped once, so that the digest and size given in the index belong to exactly the text served
  // under each component's path.
  const auto manifest = ordered_json{{"files", files}}.dump();
  const auto manifestSha = Sha1Hex(manifest);
  ordered_json components = ordered_json::object();
  for (const char* component : kComponents) {
    const auto path = "/java-runtime/manifests/" + image.platform + "/" + component + ".json";
    out[path] = ServedFile{manifest, "application/json"};
    // The outer braces make a list with one object in it: the index gives a list of builds for
    // each component.
    components[component] = {
        {{"availability", {{"group", 1}, {"progress", 100}}},
         {"manifest", {{"sha1", manifestSha}, {"size", manifest.size()}, {"url", base + path}}},
         {"version",
          {{"name", "the demo world's JDK"}, {"released", "2024-01-01T00:00:00+00:00"}}}}};
  }
  return components;
}

}  // namespace

// All images write into one table, where equal files meet under the same object path, while
// manifests stay apart by platform. An image that can't be read fails the whole index.
Result<FileTable> RuntimeIndexFiles(std::span<const RuntimeImage> images, const std::string& base) {
  FileTable out;
  ordered_json index = ordered_json::object();
  for (const auto& image : images) {
    auto components = addImage(image, base, out);
    if (!components) return Fail(components.error());
    index[image.platform] = std::move(*components);
  }
  out[demo::kRuntimeIndexPath] = ServedFile{index.dump(), "application/json"};
  return out;
}

}  // namespace orvane::devworld
