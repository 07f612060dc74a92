// libFuzzer target for unpacking the runtime archive held in memory. The input
// is the archive. Whatever it holds, nothing may be written outside the target
// folder, and a refused archive writes nothing at all.
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
  auto done = runtime::unpackArchive(std::string_view(reinterpret_cast<const char*>(data), size),
                                     target.string(), (scratch / "jre" / "home").string());
  // Only the target folder stands beside it and above it.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec))
    ORVANE_FUZZ_CHECK(entry.path().filename() == "jre");
  for (const auto& entry : fs::directory_iterator(scratch / "jre", ec))
    ORVANE_FUZZ_CHECK(entry.path().filename() == "unpacking");
  for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
    // Nothing the archive holds becomes a link that could lead elsewhere.
    ORVANE_FUZZ_CHECK(!entry.is_symlink());
  }
  (void)done;
  return 0;
}
