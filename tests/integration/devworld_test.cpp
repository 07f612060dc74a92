// orvane-devworld as a developer runs it: free ports reported on its first
// line and in its address file, faults chosen on its command line, and the
// demo launchers finding it (or saying clearly why not) through that file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <set>

#include "app/demo_addresses.hpp"
#include "child_program.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::ChildProgram;
using orvane::test::TempDir;
using ::testing::HasSubstr;

const fs::path kDevworld = ORVANE_DEVWORLD_PROGRAM;
const fs::path kLauncher = UPDATE_LAUNCHER_OLD;  // a browser launcher built for the demo world
// Marks the line that carries the addresses; startWorld parses whatever follows it.
constexpr std::string_view kReady = "orvane-devworld ready ";

// The addresses are of use only while program lives, since its destructor kills the process. The
// pointer makes a World movable, which ChildProgram itself is not.
struct World {
  std::unique_ptr<ChildProgram> program;
  demo::Addresses addresses;
};

// Returns once the world has reported its addresses. Failures are thrown because the ASSERT macros
// of gtest work only in functions returning void.
World startWorld(const fs::path& addressFile, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{kDevworld.string(), "--address-file", addressFile.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // This list is the child's whole environment, so nothing set in the developer's shell reaches
  // the world.
  World world{std::make_unique<ChildProgram>(argv, std::vector<std::string>{"PATH=/usr/bin:/bin"}),
              {}};
  auto ready = world.program->WaitForLine(kReady, 60s);
  if (!ready) throw std::runtime_error("the demo world did not start:\n" + world.program->Output());
  // Cuts after the marker of 22 characters: when it begins the line, parsing starts at position
  // 22.
  auto parsed = demo::ParseAddresses(ready->text.substr(ready->text.find(kReady) + kReady.size()));
  if (!parsed) throw std::runtime_error("first line: " + parsed.error().Message());
  world.addresses = *parsed;
  return world;
}

// Nine addresses for each world. One that is missing from this list escapes the check for shared
// ports below.
std::vector<std::string> all(const demo::Addresses& a) {
  return {a.sync,     a.website,  a.gameMeta, a.fabric,      a.statics,
          a.identity, a.userAuth, a.xsts,     a.gameServices};
}

// No answer at all gives -1, which equals no HTTP status, so a dead server shows up as a failed
// comparison.
int status(const std::string& base, const std::string& path) {
  httplib::Client client(base);
  client.set_read_timeout(10, 0);
  auto res = client.Get(path);
  return res ? res->status : -1;
}

const std::string kManifest = "/mc/game/version_manifest.json";

TEST(Devworld, TwoWorldsRunSideBySideOnFreePortsWithTheirOwnFaults) {
  TempDir dir;
  // The fault is written as kind, path and count: a single 503 for the manifest, used up by the
  // first request for it.
  World one = startWorld(dir / "one.json", {"--http-fault", "status-503:" + kManifest + ":1",
                                            "--identity-fault", "xsts-child-account"});
  World two = startWorld(dir / "two.json");

  // The file says what the first line says; no port is shared.
  EXPECT_EQ(demo::ReadAddresses(dir / "one.json"), one.addresses);
  EXPECT_EQ(demo::ReadAddresses(dir / "two.json"), two.addresses);
  // The set drops repeats, so 2 worlds with 9 addresses each reach 18 only when no address occurs
  // twice, within a world or between them.
  std::set<std::string> distinct;
  for (const auto& world : {one.addresses, two.addresses})
    for (const auto& address : all(world)) distinct.insert(address);
  EXPECT_EQ(distinct.size(), 18u);

  // Each answers at its own addresses, and the fault is armed in the first only.
  EXPECT_EQ(status(one.addresses.website, "/news_test.php"), 200);
  EXPECT_EQ(status(two.addresses.website, "/news_test.php"), 200);
  // The order matters: the first request consumes the armed fault and the second gets the real
  // file.
  EXPECT_EQ(status(one.addresses.gameMeta, kManifest), 503);
  EXPECT_EQ(status(one.addresses.gameMeta, kManifest), 200);
  EXPECT_EQ(status(two.addresses.gameMeta, kManifest), 200);

  // A stopped world takes its address file with it.
  one.program->Signal(SIGTERM);
  // An exit status of 0 shows that the world handled SIGTERM itself, as death by the signal would
  // give -1. The file is checked only after this wait, when the world has finished its cleanup.
  EXPECT_EQ(one.program->Wait(30s), 0) << one.program->Output();
  EXPECT_FALSE(fs::exists(dir / "one.json"));
  EXPECT_TRUE(fs::exists(dir / "two.json"));
}

TEST(Devworld, HelpListsEveryOptionAndAWrongOneIsRefused) {
  ChildProgram help({kDevworld.string(), "--help"}, {});
  EXPECT_EQ(help.Wait(30s), 0);
  // The exit can be seen before the reader thread has taken in the text, so this line is awaited
  // before Output() is searched.
  EXPECT_TRUE(help.WaitForLine("Example:", 10s)) << help.Output();
  for (const char* option : {"--sync-root", "--releases", "--address-file", "--http-fault",
                             "--sync-fault", "--sync-down", "--identity-fault", "--token-lifetime"})
    EXPECT_THAT(help.Output(), HasSubstr(option));

  // Each text need only be part of an output line; the one for status-418 stops inside the list of
  // known names, so it does not depend on the names after the first.
  const std::pair<std::vector<std::string>, std::string> wrong[] = {
      {{"--port", "29145"}, "unknown option --port"},
      {{"--http-fault", "status-418"}, "no fault named \"status-418\" (known: status-500,"},
      {{"--sync-fault", "stream-held:mods/:0"}, "the count must be a whole number above 0"},
      {{"--identity-fault", "xsts-down"}, "no identity fault named \"xsts-down\""},
      {{"--token-lifetime", "soon"}, "--token-lifetime soon: not a whole number of seconds"},
      {{"--sync-down", "-1"}, "--sync-down -1: not a whole number of calls"},
      {{"--address-file"}, "--address-file needs a value (FILE)"},
  };
  for (const auto& [args, error] : wrong) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> argv{kDevworld.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProgram run(argv, {});
    // A refused command line ends with 2, which sets it apart from the 0 of --help and the -1 of a
    // death by signal.
    EXPECT_EQ(run.Wait(30s), 2);
    EXPECT_TRUE(run.WaitForLine(error, 10s)) << run.Output();
  }
}

TEST(Devworld, DemoLauncherWithoutAUsableAddressFileSaysWhy) {
  TempDir dir;
  // The sync address is well formed but lies outside this machine, while the website one is
  // loopback, so the message has to name the sync entry.
  orvane::test::WriteFile(dir / "far.json",
                          R"({"sync":"http://203.0.113.5:443","website":"http://127.0.0.1:1"})");
  const std::pair<std::string, std::string> cases[] = {
      {"", "orvane-browser: unable to find the demo world: ORVANE_DEVWORLD_ADDRESSES is not set"},
      {(dir / "none.json").string(),
       "orvane-browser: unable to read the demo world's addresses: open " +
           (dir / "none.json").string()},
      {(dir / "far.json").string(), "\"sync\": http://203.0.113.5:443 is not a loopback address"},
  };
  for (const auto& [file, error] : cases) {
    SCOPED_TRACE(file);
    // HOME points into the temporary folder, so whatever the launcher looks up through it does not
    // come from the developer's own home.
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir.Path().string()};
    // An empty name stands for the variable being absent, not for it being set to an empty value.
    if (!file.empty()) env.push_back("ORVANE_DEVWORLD_ADDRESSES=" + file);
    ChildProgram launcher({kLauncher.string()}, env);
    EXPECT_EQ(launcher.Wait(30s), 2);
    EXPECT_TRUE(launcher.WaitForLine(error, 10s)) << launcher.Output();
  }
}

}  // namespace
}  // namespace orvane::integration
