// libFuzzer target for the vanilla version profile: decoding, the artifact
// address fix-up, the path checks, then everything the launch reads from the
// profile (both platforms' traits). The input is the profile JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "game/meta/vanilla.hpp"
#include "util/json_read.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view carries the size because the input bytes have no terminating zero.
  auto profile =
      json::Decode<meta::JSONVanilla>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!profile) return 0;
  // The fix-up uses Linux traits only, and both passes of the loop below share its result.
  for (auto& lib : profile->Libraries)
    lib = lib.fixArtifactURIs("http://127.0.0.1:1/libraries/", platform::PlatformTraits::Linux());
  // This check comes after the fix-up, so it judges the libraries in the form that the calls below
  // read.
  if (!meta::CheckProfilePaths(*profile)) return 0;

  for (const auto& traits :
       {platform::PlatformTraits::Linux(), platform::PlatformTraits::Windows()}) {
    // A new version for each platform keeps anything set for Linux out of the Windows pass.
    meta::VanillaVersion v;
    v.meta = *profile;
    v.gameVersion = profile->ID;
    v.root = "/game";
    v.traits = traits;
    (void)v.ArgumentsGame({"has_custom_resolution", "is_quick_play_multiplayer"});
    (void)v.ArgumentsJVM();
    (void)v.AssetIndex();
    (void)v.ClientJAR();
    (void)v.NativesDir();
    (void)v.MainClass();
    for (const auto& jar : v.ListJARs()) {
      (void)jar->FilePath();
      (void)jar->FileURL();
      (void)jar->FileSha1();
    }
    for (const auto& lib : v.ListLibraries()) {
      (void)lib.NativeAllows(traits);
      // A library may have no natives for these traits, and then there is nothing to read.
      if (auto natives = lib.GetNatives(traits)) {
        (void)natives->FilePath();
        (void)natives->FileURL();
      }
    }
    for (const auto& rule : profile->Arguments.JvmArguments()) (void)rule.BuildFlags(traits);
  }
  // No result is compared with anything here, so a finding shows only as a crash, a hang or a
  // sanitizer report.
  return 0;
}
