// libFuzzer target for the asset index: decoding, then each object as the
// download item the preparation registers (store path, address, digest).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "game/meta/assets.hpp"
#include "game/meta/paths.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index =
      json::Decode<meta::AssetsList>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!index) return 0;
  for (auto& [name, item] : index->Objects) {
    item.storeBase = "http://127.0.0.1:1/assets/";
    const auto path = item.FilePath();
    // A decoded object always names a file inside the asset store.
    ORVANE_FUZZ_CHECK(platform::IsContainedRelativePath(path));
    ORVANE_FUZZ_CHECK(path.starts_with("assets/objects/"));
    (void)item.FileURL();
    (void)item.FileSha1();
    (void)item.FileSize();
  }
  return 0;
}
