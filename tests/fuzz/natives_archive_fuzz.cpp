// libFuzzer target for unpacking native libraries from a downloaded archive
// (a file on disk) into a version's natives folder. The input is the archive.
// Whatever it holds, only plain files directly inside the natives folder
// appear, nothing is left beside it but its record, and the check of the
// folder agrees with what was unpacked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "game/natives.hpp"
#include "game/natives_folder.hpp"
#include "net/download.hpp"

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
  auto sha1 = net::FileSha1(archive.string());
  ORVANE_FUZZ_CHECK(sha1.has_value());
  const std::vector<game::NativeArchive> archives = {{"natives.jar", *sha1}};
  auto done = game::EnsureNatives(scratch.string(), target.string(), archives);

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    const auto name = entry.path().filename();
    ORVANE_FUZZ_CHECK(name == "natives.jar" || name == "versions");
  }
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    const auto name = entry.path().filename();
    ORVANE_FUZZ_CHECK(name == "natives" || name == game::kNativesRecordName);
  }
  for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
    ORVANE_FUZZ_CHECK(entry.path().parent_path() == target);
    ORVANE_FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
    ORVANE_FUZZ_CHECK(!game::NativeFileName(entry.path().filename().string()).empty());
  }
  if (done) ORVANE_FUZZ_CHECK(game::CheckNatives(target.string(), archives).has_value());
  return 0;
}
