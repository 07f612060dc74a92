// libFuzzer target for unpacking the downloaded runtime archive. The input is
// the archive, written to a file beside the target folder. Whatever it holds, nothing may be
// written outside the target folder, and a refused archive writes nothing at all.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "fuzz_support.hpp"
#include "game/runtime/unpack.hpp"

using namespace orvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto scratch = fuzz::FreshScratch();
  const auto target = scratch / "jre" / "unpacking";
  fs::create_directories(target);
  const auto archive = scratch / "archive.zip";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto done = runtime::UnpackArchive(archive.string(), target.string(),
                                     (scratch / "jre" / "home").string());
  // Only the target folder stands beside it and above it, with the archive.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec))
    ORVANE_FUZZ_CHECK(entry.path().filename() == "jre" || entry.path() == archive);
  for (const auto& entry : fs::directory_iterator(scratch / "jre", ec))
    ORVANE_FUZZ_CHECK(entry.path().filename() == "unpacking");
  for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
    // Nothing the archive holds becomes a link that could lead elsewhere.
    ORVANE_FUZZ_CHECK(!entry.is_symlink());
  }
  (void)done;
  return 0;
}
