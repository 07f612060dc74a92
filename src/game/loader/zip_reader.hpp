// Reading single entries of a jar or zip archive by name (a loader's
// installer, a processor's manifest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.hpp"

struct zip;

namespace orvane::loader {

// An entry larger than this is refused: no installer part comes near it.
inline constexpr std::uint64_t kMaxZipEntry = 512ull << 20;

class ZipReader {
 public:
  static Result<ZipReader> Open(const std::string& path);

  // Whether the archive holds the entry `name`; a leading "/" is ignored.
  bool Has(std::string_view name) const;
  // The entry's bytes; fails naming it when it is missing, too large or damaged.
  Result<std::string> Read(std::string_view name) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipReader(zip* archive, std::string path) : archive_(archive), path_(std::move(path)) {}

  std::unique_ptr<zip, Closer> archive_;
  std::string path_;
};

}  // namespace orvane::loader
