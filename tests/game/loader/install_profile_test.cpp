// The install profiles in the shapes the real installers publish.
#include "game/loader/forge/install_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/loader/loader_fixture.hpp"

namespace orvane::loader::forge {
namespace {

using test::fixture;

std::size_t clientProcessors(const ModernProfile& p) {
  return std::count_if(p.Processors.begin(), p.Processors.end(),
                       [](const Processor& x) { return x.RunsOnClient(); });
}

// A profile is read into one of two shapes, and the test checks that the other stays unset. `p`
// refers into `read`, which has to outlive it.
TEST(InstallProfile, Forge1201) {
  auto read = ParseInstallProfile(fixture("forge/forge-1.20.1-47.3.0-install_profile.json"));
  ASSERT_TRUE(read) << read.error().Message();
  ASSERT_TRUE(read->modern);
  EXPECT_FALSE(read->legacy);
  const auto& p = *read->modern;
  EXPECT_EQ(p.FormatVersion, 1);
  EXPECT_EQ(p.Version, "1.20.1-forge-47.3.0");
  EXPECT_EQ(p.Json, "/version.json");
  EXPECT_EQ(p.Minecraft, "1.20.1");
  // The client's side of each data entry, in its three forms.
  EXPECT_EQ(p.Data.at("BINPATCH"), "/data/client.lzma");
  // The apostrophes and brackets are kept, since they tell a literal from coordinates and from a
  // path in the installer. They come off only when an argument is filled: FillArgument turns this
  // value into 20230612.114412.
  EXPECT_EQ(p.Data.at("MCP_VERSION"), "'20230612.114412'");
  EXPECT_EQ(p.Data.at("MC_SLIM"), "[net.minecraft:client:1.20.1-20230612.114412:slim]");
  // Those without sides run on both; the two marked "server" not on the client.
  ASSERT_EQ(p.Processors.size(), 8u);
  EXPECT_EQ(clientProcessors(p), 6u);
  EXPECT_FALSE(p.Processors[0].RunsOnClient());
  // The index counts in the full list of eight, server processors included, because parsing keeps
  // them and leaves the choice to RunsOnClient().
  const auto& splitter = p.Processors[4];
  EXPECT_EQ(splitter.Jar, "net.minecraftforge:jarsplitter:1.1.4");
  EXPECT_EQ(splitter.Classpath, std::vector<std::string>{"net.minecraftforge:srgutils:0.4.3"});
  // Both sides of an output stay as unfilled placeholders, so the map is keyed by the text with
  // its braces.
  EXPECT_EQ(splitter.Outputs.at("{MC_SLIM}"), "{MC_SLIM_SHA}");
  EXPECT_EQ(p.Libraries.size(), 12u);
}

TEST(InstallProfile, NeoForge211) {
  auto read = ParseInstallProfile(fixture("forge/neoforge-21.1.77-install_profile.json"));
  // A profile that parses but lands in the other shape has no error to print, hence the word
  // "legacy" in its place; error() is called only when the read failed.
  ASSERT_TRUE(read && read->modern) << (read ? "legacy" : read.error().Message());
  EXPECT_EQ(read->modern->Version, "neoforge-21.1.77");
  EXPECT_EQ(read->modern->Processors.size(), 2u);
  EXPECT_EQ(clientProcessors(*read->modern), 1u);
  EXPECT_EQ(read->modern->Data.at("NEOFORM_VERSION"), "'20240808.144430'");
}

// The older shape carries the version's description inside the profile, as VersionInfo, where the
// modern one names a separate file in Json. It is kept as JSON, so its fields are looked up by
// key.
TEST(InstallProfile, Legacy1122) {
  auto read = ParseInstallProfile(fixture("forge/forge-1.12.2-14.23.5.2860-install_profile.json"));
  ASSERT_TRUE(read && read->legacy) << (read ? "modern" : read.error().Message());
  EXPECT_FALSE(read->modern);
  const auto& p = *read->legacy;
  EXPECT_EQ(p.Path, "net.minecraftforge:forge:1.12.2-14.23.5.2860");
  EXPECT_EQ(p.FilePath, "forge-1.12.2-14.23.5.2860-universal.jar");
  EXPECT_EQ(p.Minecraft, "1.12.2");
  EXPECT_EQ(p.VersionInfo["mainClass"], "net.minecraft.launchwrapper.Launch");
}

TEST(InstallProfile, OtherShapesAreRefused) {
  struct Case {
    // `message` is nullptr where only the refusal counts and its wording is left open.
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"spec": 2, "json": "/version.json"})",
       "unable to read install profile: install profile format version 2 is not known to this "
       "launcher"},
      {R"({"spec": 0})", nullptr},                                        // no version JSON named
      {R"({"json": "/v.json", "processors": [{"args": []}]})", nullptr},  // a processor without jar
      {R"({"install": {"path": "a:b:1"}, "versionInfo": {}})", nullptr},  // no filePath
      {R"({"install": {"path": "a:b:1", "filePath": "f.jar"}, "versionInfo": []})",
       "unable to read install profile: versionInfo is not an object"},
      {"[]", "install profile is not an object"},
      {"{", nullptr},
  };
  for (const auto& c : cases) {
    auto read = ParseInstallProfile(c.text);
    ASSERT_FALSE(read) << c.text;
    if (c.message) EXPECT_EQ(read.error().Message(), c.message);
  }
  // Format 0 is accepted once a version JSON is named, so the {"spec": 0} case above is refused
  // for the missing name and not for its number.
  auto spec0 = ParseInstallProfile(R"({"spec": 0, "json": "/version.json", "data": {}})");
  ASSERT_TRUE(spec0 && spec0->modern);
}

}  // namespace
}  // namespace orvane::loader::forge
