#include "game/loader/zip_reader.hpp"

#include <zip.h>

namespace orvane::loader {

namespace {
std::string entryName(std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  return std::string(name);
}
}  // namespace

void ZipReader::Closer::operator()(zip* archive) const {
  zip_discard(archive);
}

Result<ZipReader> ZipReader::Open(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error cause = Errorf("open {}: {}", path, zip_error_strerror(&error));
    zip_error_fini(&error);
    return Fail(cause);
  }
  return ZipReader(archive, path);
}

bool ZipReader::Has(std::string_view name) const {
  return zip_name_locate(archive_.get(), entryName(name).c_str(), 0) >= 0;
}

Result<std::string> ZipReader::Read(std::string_view name) const {
  const auto entry = entryName(name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_.get(), entry.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return Fail("{} holds no {}", path_, entry);
  if (stat.size > kMaxZipEntry) return Fail("{} in {} is too large", entry, path_);
  zip_file_t* file = zip_fopen(archive_.get(), entry.c_str(), 0);
  if (file == nullptr)
    return Fail("cannot read {} in {}: {}", entry, path_, zip_strerror(archive_.get()));
  std::string bytes(stat.size, '\0');
  const zip_int64_t n = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
  const std::string failure = n < 0 ? zip_file_strerror(file) : "";
  zip_fclose(file);
  if (n < 0) return Fail("cannot read {} in {}: {}", entry, path_, failure);
  if (static_cast<zip_uint64_t>(n) != stat.size) return Fail("{} in {} is cut short", entry, path_);
  return bytes;
}

}  // namespace orvane::loader
