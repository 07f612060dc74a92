// libFuzzer target for unpacking native libraries from a downloaded archive
// (a file on disk) flat into a natives folder. The input is the archive.
// Whatever it holds, only plain files directly inside the natives folder
// appear, and the check for missing natives agrees with what was unpacked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "game/natives.hpp"

using namespace orvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto scratch = fuzz::FreshScratch();
  const auto archive = scratch / "natives.jar";
  const auto target = scratch / "versions" / "1.0" / "natives";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto done = game::DecompressAll(archive.string(), target.string());

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    const auto name = entry.path().filename();
    ORVANE_FUZZ_CHECK(name == "natives.jar" || name == "versions");
  }
  for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
    ORVANE_FUZZ_CHECK(entry.path().parent_path() == target);
    ORVANE_FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
    ORVANE_FUZZ_CHECK(!game::NativeFileName(entry.path().filename().string()).empty());
  }
  if (done) {
    // Everything is unpacked now, so nothing counts as missing.
    ORVANE_FUZZ_CHECK(!game::NativesMissing(archive.string(), target.string()));
  }
  return 0;
}
