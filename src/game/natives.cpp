#include "game/natives.hpp"

#include <zip.h>

#include <array>
#include <memory>
#include <vector>

#include "game/meta/paths.hpp"
#include "platform/file.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

// Each extension keeps its leading dot because NativeFileName compares it with the text from the
// last dot onwards.
constexpr std::array<std::string_view, 3> kNativeExtensions = {".dll", ".so", ".dylib"};

struct ZipCloser {
  void operator()(zip_t* z) const {
    // A failed zip_close leaves the archive allocated, so zip_discard has to free it. The message
    // is read first, because it belongs to the archive being freed.
    if (zip_close(z) != 0) {
      log::Error("{}", zip_strerror(z));
      zip_discard(z);
    }
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// When zip_open fails there is no archive to ask for a message, so the text is made from the
// returned code through a temporary zip_error_t. That one is released only after its text has been
// copied into the cause.
Result<ZipPtr> openZip(const std::string& archive) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error cause = Errorf("open {}: {}", archive, zip_error_strerror(&error));
    zip_error_fini(&error);
    return Fail(Wrap(cause, "unable to open zip file: {}", cause));
  }
  return ZipPtr(z);
}

Result<> extract(zip_t* z, zip_uint64_t index, const std::string& name, const std::string& target) {
  zip_file_t* entry = zip_fopen_index(z, index, 0);
  if (entry == nullptr) {
    Error cause(zip_strerror(z));
    return Fail(Wrap(cause, "unable to open file {} from zip: {}", name, cause));
  }
  auto closeEntry = [&] {
    if (const int rc = zip_fclose(entry); rc != 0) {
      zip_error_t error;
      zip_error_init_with_code(&error, rc);
      log::Error("{}", zip_error_strerror(&error));
      zip_error_fini(&error);
    }
  };

  const std::string path = meta::JoinPath({target, name});
  auto file = platform::File::Open(path, platform::File::Access::Truncate);
  if (!file) {
    closeEntry();
    return Fail(Wrap(file.error(), "unablr to create file to write: {}", file.error()));
  }

  Result<> copied;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      Error cause(zip_file_strerror(entry));
      copied = Fail(Wrap(cause, "unable to extract file: {}", cause));
      break;
    }
    if (n == 0) break;
    if (auto written = file->Write({buffer.data(), static_cast<std::size_t>(n)}); !written) {
      copied = Fail(Wrap(written.error(), "unable to extract file: {}", written.error()));
      break;
    }
  }
  if (auto closed = file->Close(); !closed) log::Error("{}", closed.error());
  closeEntry();
  return copied;
}

}  // namespace

// For example "windows/x64/lwjgl.dll" gives "lwjgl.dll", while "libfoo.so.1" gives an empty name,
// because only the text after the last dot counts as the extension. Dropping the folders also
// means two entries with the same base name share one file on disk, the later one replacing the
// earlier.
std::string NativeFileName(std::string_view entryName) {
  const auto slash = entryName.find_last_of("/\\");
  const std::string_view base =
      slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
  if (!platform::IsPlainName(base)) return {};  // a drive or stream name on some systems
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = base.substr(dot);
  for (auto known : kNativeExtensions) {
    if (extension == known) return std::string(base);
  }
  return {};
}

Result<> DecompressAll(const std::string& archive, const std::string& target) {
  if (auto made = platform::MakeDirs(target); !made)
    return Fail(Wrap(made.error(), "unable to create dirs: {}", made.error()));
  auto z = openZip(archive);
  if (!z) return Fail(z.error());

  const zip_int64_t count = zip_get_num_entries(z->get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z->get(), static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    const std::string_view entryName(raw);
    if (entryName.empty() || entryName.back() == '/') continue;  // a folder
    const std::string name = NativeFileName(entryName);
    if (name.empty()) continue;
    // The first failure ends the walk, and libraries already written stay in the target.
    if (auto done = extract(z->get(), static_cast<zip_uint64_t>(i), name, target); !done)
      return done;
  }
  return {};
}

}  // namespace orvane::game
