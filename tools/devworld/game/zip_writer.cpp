/*
 * Writes the entries into a growing memory buffer through libzip, then reads the finished archive
 * back out of that buffer. Content is only referenced until zip_close does the writing, so the
 * caller's entries must stay unchanged for the whole call.
 */
#include "game/zip_writer.hpp"

#include <zip.h>

namespace orvane::devworld {

Result<std::string> MakeZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) return Fail("zip buffer: {}", zip_error_strerror(&error));
  // zip_close gives up the archive's hold on the buffer; this extra reference keeps it alive for
  // reading back.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(buffer);
    return Fail("zip open: {}", zip_error_strerror(&error));
  }
  constexpr time_t kFixedTime = 1687000000;  // June 2023
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    const bool folder = !e.name.empty() && e.name.back() == '/';
    if (folder) {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* data = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
      if (data != nullptr) {
        index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The archive owns the data source only once the add has succeeded. With ZIP_FL_OVERWRITE,
        // a later file of the same name replaces the earlier one.
        if (index < 0) zip_source_free(data);
      }
    }
    if (index < 0) {
      std::string message = zip_strerror(archive);
      zip_discard(archive);
      zip_source_free(buffer);
      return Fail("zip add {}: {}", e.name, message);
    }
    const auto idx = static_cast<zip_uint64_t>(index);
    zip_file_set_mtime(archive, idx, kFixedTime, 0);
    // The Unix mode goes into the upper 16 bits: a file with mode 0644 is stored as 0100644, a
    // folder always as 040755.
    const zip_uint32_t mode = (folder ? 040000u | 0755u : 0100000u | e.mode);
    zip_file_set_external_attributes(archive, idx, 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  if (zip_close(archive) != 0) {
    std::string message = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(buffer);
    return Fail("zip close: {}", message);
  }
  zip_stat_t st;
  zip_stat_init(&st);
  std::string bytes;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(st.size);
    const zip_int64_t n = zip_source_read(buffer, bytes.data(), st.size);
    zip_source_close(buffer);
    // A short read is turned into the empty string, which the check below reports as a failure.
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) bytes.clear();
  }
  zip_source_free(buffer);
  if (bytes.empty()) return Fail("zip read back failed");
  return bytes;
}

}  // namespace orvane::devworld
