// A Forge 1.12.2 modpack from an installer of the older shape (install and
// versionInfo) on the demo world's game 1.12.2: prepared, then started with
// launchwrapper and the FML tweak class.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "game/content.hpp"
#include "game/game_fixture.hpp"
#include "game/loader/loader_fixture.hpp"
#include "game/meta/demo_host_suite.hpp"
#include "game/meta/file_server.hpp"
#include "game/meta/game_root.hpp"
#include "game/prepare.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"

namespace orvane::loader {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using Strings = std::vector<std::string>;

constexpr const char* kUniversal = "the universal jar";
// The file server does not offer this path, so the bytes have to come from the universal entry
// inside the installer.
const std::string kForgeJar =
    "net/minecraftforge/forge/1.12.2-14.23.5.2860/forge-1.12.2-14.23.5.2860.jar";

// One file server plays two repositories, /forge/ for the loader's and /mojang/ for the game's,
// and each library is put under just one of them. A launcher that asks the wrong repository finds
// nothing there, and the preparation fails. The game itself comes from the demo host.
class ForgeLegacy : public meta::test::DemoHostSuite {
 protected:
  void SetUp() override {
    const std::string installer =
        test::installerZip({{"install_profile.json",
                             test::fixture("forge/forge-1.12.2-14.23.5.2860-install_profile.json")},
                            {"forge-1.12.2-14.23.5.2860-universal.jar", kUniversal}});
    serve(
        "/forge/net/minecraftforge/forge/1.12.2-14.23.5.2860/"
        "forge-1.12.2-14.23.5.2860-installer.jar",
        installer);
    // Those that name the loader's repository, and those that do not the game's.
    for (const char* name : {"org.ow2.asm:asm-all:5.2", "com.typesafe.akka:akka-actor_2.11:2.3.3",
                             "com.typesafe:config:1.2.1", "org.scala-lang:scala-library:2.11.1",
                             "org.apache.maven:maven-artifact:3.5.3"})
      serve("/forge/" + devworld::MavenPath(name), std::string("jar of ") + name);
    // A real jar, because the launch runs its main class; the other libraries are plain text that
    // only has to arrive and match its digest.
    serve("/mojang/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar",
          ReadFile(ORVANE_TEST_LAUNCHWRAPPER_JAR));
    for (const char* name :
         {"lzma:lzma:0.0.1", "java3d:vecmath:1.5.2", "net.sf.trove4j:trove4j:3.0.3",
          "net.sf.jopt-simple:jopt-simple:5.0.3"})
      serve("/mojang/" + devworld::MavenPath(name), std::string("jar of ") + name);
  }

  void serve(const std::string& path, const std::string& body) {
    server.Put(path, body);
    server.Put(path + ".sha1", devworld::Sha1Hex(body) + "\n");
  }

  game::GameSettings settings() const {
    game::GameSettings s;
    s.meta = host_->Settings();
    s.meta.appFolder = cache.AppFolder();
    s.meta.forgeMavenBase = server.Base() + "/forge/";
    s.meta.librariesBase = server.Base() + "/mojang/";
    return s;
  }

  game::Server selected() const {
    game::ModpackInfo info;
    info.Id = "pack";
    info.Kind = LoaderKind::Forge;
    info.Versions = {"1.12.2", "1.0.0", "14.23.5.2860"};
    game::Server s;
    s.Current = game::ServerInfo{info, {}, {}, {}};
    return s;
  }

  // "completed" or the preparation's error.
  std::string prepare() {
    // The callback refers to mu and end in this frame, so it must not be called after FullPrepare
    // has returned. The lock allows reports from several threads. Other reports are ignored; if
    // neither a completion nor an error comes, end stays empty and the comparison with "completed"
    // fails.
    std::mutex mu;
    std::string end;
    game::FullPrepare(
        selected(), Context::Background(), sync,
        [&](game::PrepareReport r) {
          std::lock_guard lock(mu);
          if (std::holds_alternative<game::Completed>(r)) end = "completed";
          if (const auto* e = std::get_if<Error>(&r)) end = e->Message();
          return true;
        },
        gameDir, settings());
    return end;
  }

  meta::test::FileServer server;
  meta::test::ScopedCacheDir cache;
  std::shared_ptr<orvane::test::FakeSync> sync = [] {
    auto s = std::make_shared<orvane::test::FakeSync>();
    // An empty manifest: the modpack brings no files of its own, so what gets prepared is the
    // game's and the loader's.
    s->manifest = [](const pb::ModpackID&) -> Result<pb::Manifest> { return pb::Manifest{}; };
    return s;
  }();
  fs::path gameDir = cache.Path() / "instances/pack";
};

// Gives the value behind the first occurrence of flag, or an empty string when the flag is missing
// or stands last: with "-cp a.jar" it gives a.jar, with "-cp" alone nothing. Checking it + 1 keeps
// the end from being read.
std::string after(const Strings& args, const std::string& flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  return it == args.end() || it + 1 == args.end() ? "" : *(it + 1);
}

TEST_F(ForgeLegacy, PreparedAndStartedWithLaunchwrapper) {
  orvane::test::LogCapture log;
  ASSERT_EQ(prepare(), "completed") << log.All();
  const auto root = cache.GameRoot();
  EXPECT_EQ(ReadFile(root + "/libraries/" + kForgeJar), kUniversal);
  // jline is the server's alone.
  EXPECT_EQ(server.Hits("/forge/jline/jline/2.13/jline-2.13.jar"), 0);
  // The digest is not asked for either, so the library is dropped before any request is made for
  // it.
  EXPECT_EQ(server.Hits("/forge/jline/jline/2.13/jline-2.13.jar.sha1"), 0);

  auto launcher = game::GetLauncher(selected(), Context::Background(), sync, gameDir, settings());
  ASSERT_TRUE(launcher) << launcher.error().Message();
  const auto args = (*launcher)->arguments(game::test::Player{}, gameDir.string());
  EXPECT_EQ((*launcher)->Version().MainClass(), "net.minecraft.launchwrapper.Launch");
  EXPECT_EQ(after(args, "--tweakClass"), "net.minecraftforge.fml.common.launcher.FMLTweaker");
  EXPECT_EQ(after(args, "--versionType"), "Forge");
  // The loader's arguments are the whole game command line, not added to the game's.
  EXPECT_EQ(std::count(args.begin(), args.end(), "--username"), 1);
  // The game's logging configuration stays: the loader names none.
  EXPECT_TRUE(std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.starts_with("-Dlog4j.configurationFile=");
  }));
  const auto classpath = after(args, "-cp");
  EXPECT_NE(classpath.find(kForgeJar), std::string::npos) << classpath;
  EXPECT_NE(classpath.find("launchwrapper-1.12.jar"), std::string::npos);
  EXPECT_EQ(classpath.find("jline"), std::string::npos);

  ASSERT_TRUE((*launcher)->Run(game::test::Player{})) << log.All();
  // Written during the run into the game folder: it shows what the started program received, where
  // args only shows what was composed.
  const auto report = ReadFile(gameDir / "launchwrapper.txt");
  EXPECT_NE(report.find("--tweakClass net.minecraftforge.fml.common.launcher.FMLTweaker"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(kForgeJar), std::string::npos) << report;
}

TEST_F(ForgeLegacy, ALibraryOfferedOnlyPackedIsRefusedByName) {
  // MavenPath turns the name into com/typesafe/config/1.2.1/config-1.2.1.jar, and the packed file
  // is that path with .pack.xz added.
  const std::string jar = "/forge/" + devworld::MavenPath("com.typesafe:config:1.2.1");
  const std::string packed = "packed bytes";
  server.Put(jar + ".pack.xz", packed);
  server.Put(jar + ".pack.xz.sha1", devworld::Sha1Hex(packed));
  // SetUp offered the plain jar and its digest. Both have to go, or the library would still be
  // found unpacked and nothing would be refused.
  server.Remove(jar);
  server.Remove(jar + ".sha1");
  const auto end = prepare();
  EXPECT_NE(end.find("library com.typesafe:config:1.2.1 is offered only packed (" + server.Base() +
                     jar + ".pack.xz), which this launcher does not unpack"),
            std::string::npos)
      << end;
}

TEST_F(ForgeLegacy, AnInstallerThatIsNoArchiveIsALoaderSetupFailure) {
  // Calling serve again replaces the installer from SetUp together with its digest, so the
  // checksum fits and the failure is about the archive.
  serve(
      "/forge/net/minecraftforge/forge/1.12.2-14.23.5.2860/"
      "forge-1.12.2-14.23.5.2860-installer.jar",
      "not a zip archive");
  // GetLauncher is called without prepare, since its error keeps the type that prepare reduces to
  // text.
  auto launcher = game::GetLauncher(selected(), Context::Background(), sync, gameDir, settings());
  ASSERT_FALSE(launcher);
  EXPECT_TRUE(launcher.error().Is<meta::LoaderSetupFailed>());
  EXPECT_NE(launcher.error().Message().find("the Forge installer is not usable: "),
            std::string::npos)
      << launcher.error().Message();
}

}  // namespace
}  // namespace orvane::loader
