// Helpers shared by the fuzz targets: quiet logs and a scratch folder that is
// emptied before every input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "util/log.hpp"

namespace orvane::fuzz {

// Log lines cost more than the code under test and fill the terminal.
inline void QuietLogs() {
  log::SetLevel(spdlog::level::off);
}

// A folder of this process under $TMPDIR, emptied on every call.
inline const std::filesystem::path& FreshScratch() {
  static const std::filesystem::path root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/orvane-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return std::filesystem::path(pattern);
  }();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec))
    std::filesystem::remove_all(entry.path(), ec);
  return root;
}

// Stops the run on a broken property, so libFuzzer records the input.
#define ORVANE_FUZZ_CHECK(condition)                                                     \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace orvane::fuzz
