// Shared by the loader suites: the fixtures of the loaders' profiles, a
// vanilla base read from a real published profile, and installers made
// with the demo world's zip writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/loader/forge/forge_version.hpp"
#include "game/zip_writer.hpp"
#include "support/temp_dir.hpp"
#include "util/json_read.hpp"

namespace orvane::loader::test {

inline std::string fixture(const std::string& name) {
  auto text = orvane::test::ReadFile(std::string(ORVANE_FIXTURES_DIR) + "/" + name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// An installer archive holding `entries`; fails the test when none can be made.
inline std::string installerZip(const std::vector<devworld::ZipEntry>& entries) {
  auto zip = devworld::MakeZip(entries);
  EXPECT_TRUE(zip) << (zip ? "" : zip.error().Message());
  return zip.value_or("");
}

// The vanilla version of a real published profile in `root`, for `traits`.
inline meta::VanillaVersion vanillaBase(const std::string& version, const std::string& root,
                                        const meta::MetaSettings& settings) {
  meta::VanillaVersion v;
  auto profile = json::Decode<meta::JSONVanilla>(fixture("versions/" + version + ".json"));
  EXPECT_TRUE(profile) << (profile ? "" : profile.error().Message());
  v.meta = profile.value_or(meta::JSONVanilla{});
  v.meta.Libraries = meta::FixLibraries(v.meta.Libraries, settings.librariesBase, settings.traits);
  v.gameVersion = version;
  v.root = root;
  v.traits = settings.traits;
  v.osVersion = settings.osVersion;
  return v;
}

}  // namespace orvane::loader::test
