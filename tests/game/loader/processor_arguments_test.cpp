// Filling the processors' arguments from the install profile's data, the
// built-in values and the installer's own files.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/loader/forge/processors.hpp"
#include "game/loader/loader_fixture.hpp"

namespace orvane::loader::forge {
namespace {

namespace fs = std::filesystem;

// Gives FillArgument a small real installer and one data entry for each form a value can take,
// with paths inside a temporary folder.
class ProcessorArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    // Archive entries have no leading slash, while the data values that point at them do:
    // "/data/client.lzma" stands for the entry "data/client.lzma".
    orvane::test::WriteFile(installerPath, test::installerZip({{"data/client.lzma", "patches"},
                                                               {"install_profile.json", "{}"}}));
    auto opened = ZipReader::Open(installerPath);
    ASSERT_TRUE(opened) << opened.error().Message();
    installer.emplace(std::move(*opened));
    env.data = {{"MC_SLIM", "[net.minecraft:client:1.20.1-20230612.114412:slim]"},
                {"MCP_VERSION", "'20230612.114412'"},
                {"BINPATCH", "/data/client.lzma"},
                {"MISSING", "/data/none.lzma"},
                {"CLIMBING", "/../../outside"},
                {"PLAIN", "as it is"}};
  }

  Result<std::string> fill(std::string_view argument) {
    return FillArgument(argument, env, *installer);
  }

  orvane::test::TempDir dir;
  std::string root = (dir.Path() / "root").string();
  std::string installerPath = (dir.Path() / "installer.jar").string();
  // Built from `root` and `installerPath`, so it must be declared after both. The data is added in
  // SetUp().
  ProcessorEnvironment env{.root = root,
                           .librariesDir = root + "/libraries",
                           .minecraftJar = root + "/versions/1.20.1/1.20.1.jar",
                           .minecraftVersion = "1.20.1",
                           .installer = installerPath,
                           .workDir = root + "/loaders/forge-1.20.1-47.3.0/unpacked"};
  // Empty until SetUp() has written the archive, as there is nothing to open before that; fill()
  // may only be called afterwards.
  std::optional<ZipReader> installer;
};

TEST_F(ProcessorArguments, FilledFromDataBuiltInsAndTheInstaller) {
  // Coordinates become a path below this folder: dots in the group turn into folders, followed by
  // artifact, version and a file named artifact-version, then "-classifier" if given. The
  // extension is jar unless "@" names another, so mcp_config with "@zip" ends in
  // mcp_config-1.20.1-20230612.114412.zip.
  const std::string libs = root + "/libraries/";
  struct Case {
    const char* argument;
    std::string want;
  } cases[] = {
      {"--input", "--input"},
      {"[net.minecraftforge:forge:1.20.1-47.3.0:client]",
       libs + "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar"},
      {"[de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412@zip]",
       libs + "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/"
              "mcp_config-1.20.1-20230612.114412.zip"},
      {"{MC_SLIM}",
       libs + "net/minecraft/client/1.20.1-20230612.114412/client-1.20.1-20230612.114412-slim.jar"},
      {"{MCP_VERSION}", "20230612.114412"},
      {"{PLAIN}", "as it is"},
      {"{BINPATCH}", env.workDir + "/data/client.lzma"},
      {"{SIDE}", "client"},
      {"{MINECRAFT_JAR}", env.minecraftJar},
      {"{MINECRAFT_VERSION}", "1.20.1"},
      {"{INSTALLER}", installerPath},
      {"{LIBRARY_DIR}", root + "/libraries"},
      {"{ROOT}/run.sh", root + "/run.sh"},
      {"--version={MINECRAFT_VERSION}-{MCP_VERSION}", "--version=1.20.1-20230612.114412"},
  };
  for (const auto& c : cases) {
    auto got = fill(c.argument);
    ASSERT_TRUE(got) << c.argument << ": " << got.error().Message();
    // Compared as paths, so a different but equivalent separator is no failure. Plain text such as
    // "--input" compares the same way.
    EXPECT_EQ(fs::path(*got), fs::path(c.want)) << c.argument;
  }
  // Filling {BINPATCH} does more than return a path: it also unpacks the entry into the work
  // folder, where a processor can open it.
  EXPECT_EQ(orvane::test::ReadFile(env.workDir + "/data/client.lzma"), "patches");
}

// In "[a:..:1]" the artifact is "..", which would give a/../1/..-1.jar, so the check has to look
// at the finished path. {MISSING} has a data entry, but the file it names is not in the archive.
TEST_F(ProcessorArguments, UnknownNamesAndEscapingPathsAreRefused) {
  struct Case {
    const char* argument;
    const char* message;
  } cases[] = {
      {"{NOPE}", "no data entry {NOPE}"},
      {"{CLIMBING}", "unsafe installer entry \"/../../outside\""},
      {"[a:..:1]", "unsafe library path \"a/../1/..-1.jar\""},
      {"[plain]", "\"plain\" is not a library's coordinates"},
      {"{MISSING}", nullptr},
  };
  for (const auto& c : cases) {
    auto got = fill(c.argument);
    ASSERT_FALSE(got) << c.argument;
    if (c.message) EXPECT_EQ(got.error().Message(), c.message) << c.argument;
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "outside"));
}

}  // namespace
}  // namespace orvane::loader::forge
