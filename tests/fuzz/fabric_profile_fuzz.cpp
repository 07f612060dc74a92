// libFuzzer target for the Fabric loader profile: decoding, the Maven address
// fix-up, the path checks, then the launch values merged with a real vanilla
// profile (1.19.4 from the fixtures), for both platforms' traits. The input is
// the Fabric profile JSON.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>

#include "fuzz_support.hpp"
#include "game/meta/fabric.hpp"
#include "util/json_read.hpp"

using namespace orvane;

namespace {
meta::JSONVanilla baseProfile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  std::ifstream in(ORVANE_FIXTURES_DIR "/versions/1.19.4.json");
  std::stringstream text;
  text << in.rdbuf();
  auto decoded = json::Decode<meta::JSONVanilla>(text.str());
  ORVANE_FUZZ_CHECK(decoded.has_value());
  baseProfile = std::move(*decoded);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto profile =
      json::Decode<meta::JSONFabric>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!profile) return 0;
  std::vector<meta::JSONVanillaLibrary> fixed;
  for (const auto& lib : profile->Libraries)
    fixed.push_back(
        lib.fixArtifactURIs("http://127.0.0.1:1/maven/", platform::PlatformTraits::Linux()));
  profile->Libraries = std::move(fixed);
  if (!meta::CheckProfilePaths(*profile)) return 0;
  // The launcher logs the fixed libraries as JSON.
  (void)nlohmann::json(profile->Libraries).dump();
  (void)meta::ParseFabricId(profile->ID);

  for (const auto& traits :
       {platform::PlatformTraits::Linux(), platform::PlatformTraits::Windows()}) {
    meta::FabricVersion f;
    f.base.meta = baseProfile;
    f.base.gameVersion = baseProfile.ID;
    f.base.root = "/game";
    f.base.traits = traits;
    f.meta = *profile;
    f.id = profile->ID;
    f.loaderVersion = "0.14.19";
    (void)f.ArgumentsGame({"has_custom_resolution", "is_quick_play_multiplayer"});
    (void)f.ArgumentsJVM();
    (void)f.ClientJAR();
    (void)f.MainClass();
    for (const auto& lib : f.ListLibraries()) {
      (void)lib.NativeAllows(traits);
      if (auto natives = lib.GetNatives(traits)) {
        (void)natives->FilePath();
        (void)natives->FileURL();
      }
    }
  }
  return 0;
}
