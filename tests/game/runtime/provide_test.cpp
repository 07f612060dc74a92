// Java runtimes from the game's runtime index: which Java a profile needs,
// how a component's manifest is planned and installed, and what is refused.
#include "game/runtime/provide.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "game/content.hpp"
#include "game/meta/file_server.hpp"
#include "game/meta/game_root.hpp"
#include "game/meta/profile_json.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/unusable.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::runtime {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::test::ReadFile;

json profile(const std::string& name) {
  return json::parse(ReadFile(std::string(ORVANE_FIXTURES_DIR) + "/versions/" + name));
}

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile here.
// After a failed read the choice is still made, from whatever was filled in.
JavaVersion javaOf(const json& j) {
  meta::JSONVanilla v;
  const auto read = ReadJSON(j, v);
  EXPECT_TRUE(read) << read.error().Message();
  return ChooseJava(v.JavaVersion, v.ReleaseTime);
}

TEST(JavaChoice, RealProfilesAndProfilesWithoutJavaVersion) {
  const std::pair<const char*, JavaVersion> cases[] = {{"1.12.2.json", {"jre-legacy", 8}},
                                                       {"1.19.4.json", {"java-runtime-gamma", 17}},
                                                       {"1.20.1.json", {"java-runtime-gamma", 17}},
                                                       {"1.21.1.json", {"java-runtime-delta", 21}}};
  for (const auto& [name, java] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(javaOf(profile(name)), java);
  }
  // Without the record: by release date, as the game's own launcher does.
  auto old = profile("1.12.2.json");
  old.erase("javaVersion");
  EXPECT_EQ(javaOf(old), (JavaVersion{"jre-legacy", 8}));
  auto newer = profile("1.21.1.json");
  newer.erase("javaVersion");
  EXPECT_EQ(javaOf(newer), (JavaVersion{"java-runtime-gamma", 17}));
  // Without either key: a profile older than both records.
  newer.erase("releaseTime");
  EXPECT_EQ(javaOf(newer), (JavaVersion{"jre-legacy", 8}));
}

TEST(JavaChoice, RefusesRecordsThatCannotNameAFolder) {
  // The component becomes a folder name, so climbing, a separator and an empty name are refused.
  // The major version must be a positive number of sensible size: 0, the string "17" and 1e12 all
  // fail, as does a record with no component.
  const json cases[] = {{{"component", "../jre"}, {"majorVersion", 17}},
                        {{"component", "a/b"}, {"majorVersion", 17}},
                        {{"component", ""}, {"majorVersion", 17}},
                        {{"component", "jre"}, {"majorVersion", 0}},
                        {{"component", "jre"}, {"majorVersion", "17"}},
                        {{"component", "jre"}, {"majorVersion", 1e12}},
                        {{"majorVersion", 17}}};
  for (const auto& record : cases) {
    SCOPED_TRACE(record.dump());
    // Starting from a profile that reads well leaves the record as the only possible reason for
    // the refusal.
    auto j = profile("1.21.1.json");
    j["javaVersion"] = record;
    meta::JSONVanilla v;
    EXPECT_FALSE(ReadJSON(j, v));
  }
}

// The community's archive wins over the index for the major versions it is
// set for, and only where both its host and its digest are set; Java 17 keeps
// the archive of old unless another is listed.
TEST(ArchiveOverride, WinsForItsMajorVersionOnlyWithHostAndDigest) {
  RuntimeSettings s;
  s.traits = platform::PlatformTraits::Windows();
  s.staticHostBase = "https://static.example.org";
  s.archiveSha256 = "ab12";
  const auto java17 = s.ArchiveFor(17);
  ASSERT_TRUE(java17);
  EXPECT_EQ(java17->name, "OpenJDK17U-jre_x64_windows_hotspot_17.0.3_7.zip");
  EXPECT_EQ(java17->sha256, "ab12");
  EXPECT_EQ(java17->home, "jdk-17.0.3+7-jre");
  EXPECT_FALSE(s.ArchiveFor(21));
  EXPECT_FALSE(s.ArchiveFor(8));

  s.archiveOverrides[21] = {"jre21.zip", "cd34", "jdk-21-jre"};
  s.archiveOverrides[17] = {"jre17.zip", "ef56", "jdk-17-jre"};
  s.archiveOverrides[8] = {"jre8.zip", "", "jdk-8-jre"};
  EXPECT_EQ(s.ArchiveFor(21)->name, "jre21.zip");
  EXPECT_EQ(s.ArchiveFor(17)->name, "jre17.zip");
  EXPECT_FALSE(s.ArchiveFor(8)) << "an archive without its digest is no archive";

  // A build without a static host (the release default): every Java from the index.
  s.staticHostBase.clear();
  for (const int major : {8, 17, 21}) EXPECT_FALSE(s.ArchiveFor(major)) << major;
  RuntimeSettings noDigest;
  noDigest.staticHostBase = "https://static.example.org";
  EXPECT_FALSE(noDigest.ArchiveFor(17));
}

// A runtime index on a local server, with components made of small files.
class RuntimeIndex : public ::testing::Test {
 protected:
  // A "file" entry whose content the server holds.
  json file(const std::string& content, bool executable = false) {
    // Objects are stored under their digest, so equal contents share one address and different
    // contents cannot overwrite each other.
    const auto sha = devworld::Sha1Hex(content);
    server.Put("/objects/" + sha, content);
    // The raw download matches the stored bytes in digest and size. The lzma one points to a path
    // that is never filled, so an installer that chose it could not succeed.
    return {
        {"type", "file"},
        {"executable", executable},
        {"downloads",
         {{"raw",
           {{"sha1", sha}, {"size", content.size()}, {"url", server.Base() + "/objects/" + sha}}},
          {"lzma", {{"sha1", "00"}, {"size", 1}, {"url", server.Base() + "/never"}}}}}};
  }
  // The manifest is turned into text once, and that same text is served, hashed and measured, so
  // the index always agrees with it. The index grows with each call and is published again whole:
  // other components stay, while a repeated platform and component is replaced.
  void serve(const std::string& platform, const std::string& component, const json& files) {
    const auto text = json{{"files", files}}.dump();
    const auto path = "/manifests/" + platform + "/" + component + ".json";
    server.Put(path, text);
    index[platform][component] = {
        {{"manifest",
          {{"sha1", devworld::Sha1Hex(text)},
           {"size", text.size()},
           {"url", server.Base() + path}}},
         {"version", {{"name", "17.0.8"}, {"released", "2023-07-18T00:00:00+00:00"}}}}};
    server.Put("/all.json", index.dump());
  }
  RuntimeSettings settings(const platform::PlatformTraits& traits) const {
    RuntimeSettings s;
    s.manifestURL = server.Base() + "/all.json";
    s.traits = traits;
    return s;
  }
  // Planning and installing are separate steps, and a planning error is passed on before anything
  // is installed. The Linux traits are fixed here, so only what was served for "linux" is found.
  Result<JavaRuntime> install(const std::string& component) {
    auto plan = PlanRuntime(Context::Background(), meta::test::kAppFolder,
                            settings(platform::PlatformTraits::Linux()), component);
    if (!plan) return Fail(plan.error());
    return InstallRuntime(Context::Background(), *plan);
  }
  fs::path home(const std::string& component) const {
    return cache.Path() / "OrvaneLauncher/runtime" / component;
  }

  meta::test::ScopedCacheDir cache;
  meta::test::FileServer server;
  // The test framework builds a new fixture for each test, so the index starts empty every time.
  json index = json::object();
};

// Both platforms offer the same component with one differently named file each, so picking the
// wrong platform's manifest would show in the planned path.
TEST_F(RuntimeIndex, ThePlatformKeyAndJavaProgramFollowTheTraits) {
  serve("linux", "java-runtime-delta", {{"bin/java", file("linux java", true)}});
  serve("windows-x64", "java-runtime-delta", {{"bin/java.exe", file("windows java", true)}});
  for (const auto& traits :
       {platform::PlatformTraits::Linux(), platform::PlatformTraits::Windows()}) {
    SCOPED_TRACE(traits.osName);
    auto plan = PlanRuntime(Context::Background(), meta::test::kAppFolder, settings(traits),
                            "java-runtime-delta");
    ASSERT_TRUE(plan) << plan.error().Message();
    EXPECT_EQ(plan->java, (home("java-runtime-delta") / traits.javaProgram).string());
    ASSERT_EQ(plan->files.size(), 1u);
    EXPECT_EQ(plan->files[0]->FilePath(), traits.javaProgram);
  }
  // The index does list linux, but not this component, and the message names both.
  auto missing = PlanRuntime(Context::Background(), meta::test::kAppFolder,
                             settings(platform::PlatformTraits::Linux()), "jre-legacy");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "the Java runtime index has no jre-legacy for linux");
}

TEST_F(RuntimeIndex, InstallsFilesLinksAndExecutableBitsOnce) {
  serve("linux", "java-runtime-gamma",
        {{"bin", {{"type", "directory"}}},
         {"bin/java", file("#!/bin/sh\n", true)},
         {"lib/modules", file("modules")},
         {"lib/empty", {{"type", "directory"}}},
         {"legal/LICENSE", {{"type", "link"}, {"target", "../lib/modules"}}}});
  auto jre = install("java-runtime-gamma");
  ASSERT_TRUE(jre) << jre.error().Message();
  const auto h = home("java-runtime-gamma");
  EXPECT_EQ(jre->home, h.string());
  EXPECT_EQ(jre->java, (h / "bin/java").string());
  EXPECT_EQ(ReadFile(h / "bin/java"), "#!/bin/sh\n");
  EXPECT_TRUE(test::IsExecutable(h / "bin/java"));
  EXPECT_FALSE(test::IsExecutable(h / "lib/modules"));
  EXPECT_TRUE(fs::is_directory(h / "lib/empty"));
  EXPECT_EQ(fs::read_symlink(h / "legal/LICENSE"), "../lib/modules");
  EXPECT_EQ(ReadFile(h / "legal/LICENSE"), "modules");

  const int before = server.TotalHits();
  ASSERT_TRUE(install("java-runtime-gamma"));
  EXPECT_EQ(server.TotalHits() - before, 1) << "only the index is asked again";
}

// Paths are judged from the runtime's folder, but link targets from the folder holding the link.
// For lib/evil, "../../escaped" goes up past lib and the runtime itself to runtime/escaped, while
// ".." from the top level is already the folder above.
TEST_F(RuntimeIndex, RefusesEntriesThatLeaveTheRuntimeFolder) {
  const std::pair<const char*, json> cases[] = {
      {"a path that climbs", {{"../escaped", file("x")}}},
      {"an absolute path", {{"/tmp/escaped", file("x")}}},
      {"a link that climbs", {{"lib/evil", {{"type", "link"}, {"target", "../../escaped"}}}}},
      {"a link to its own folder's parent", {{"evil", {{"type", "link"}, {"target", ".."}}}}},
      {"an absolute link", {{"lib/evil", {{"type", "link"}, {"target", "/etc/passwd"}}}}},
      {"an unknown type", {{"lib/fifo", {{"type", "fifo"}}}}},
  };
  for (const auto& [name, files] : cases) {
    SCOPED_TRACE(name);
    json all = files;
    // A proper java program is added to each case, so the refusal cannot come from a missing one.
    all["bin/java"] = file("java", true);
    serve("linux", "java-runtime-delta", all);
    EXPECT_FALSE(install("java-runtime-delta"));
    EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher/runtime/escaped"));
    EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher/escaped"));
    EXPECT_FALSE(fs::exists(home("java-runtime-delta") / "lib/evil"));
  }
  // Serving the component again replaces the last bad manifest. All its entries are acceptable
  // now, but a runtime without the platform's java program is refused as well.
  serve("linux", "java-runtime-delta", {{"lib/modules", file("modules")}});
  auto noJava = install("java-runtime-delta");
  ASSERT_FALSE(noJava);
  EXPECT_EQ(noJava.error().Message(), "the runtime java-runtime-delta has no bin/java");
}

// A folder outside the runtime standing for the player's home, with what a
// hostile manifest would go for; Listing() shows any change to it.
class PlayersHome {
 public:
  PlayersHome() {
    WriteFile(dir / ".bashrc", "the player's own");
    fs::permissions(dir / ".bashrc", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(dir / "victim/keep", "kept");
  }
  std::string Name() const { return dir.Path().filename().string(); }
  std::string Listing() const {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
      const auto st = fs::symlink_status(e.path());
      out += e.path().lexically_relative(dir.Path()).string() + " " +
             std::to_string(static_cast<int>(st.type())) + " " +
             std::to_string(static_cast<unsigned>(st.permissions())) + " " +
             (fs::is_regular_file(st) ? ReadFile(e.path()) : "") + "\n";
    }
    return out;
  }

 private:
  orvane::test::TempDir dir;

  static void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    orvane::test::WriteFile(path, text);
  }
};

// Links whose targets look inside the runtime as text but lead out of it once
// the file system follows them: "up" climbs three folders from five deep, so
// "x", climbing six from "up", lands in the player's home. Nothing of such a
// manifest is made, so nothing outside is written, removed or changed.
TEST_F(RuntimeIndex, LinksThatChainOutOfTheRuntimeLeaveThePlayersHomeUntouched) {
  PlayersHome players;
  const auto before = players.Listing();
  // From the runtime's folder: runtime, OrvaneLauncher, the cache, its parent.
  const std::string out = "a/b/c/d/e/up/../../../../../../" + players.Name();
  const json up = {{"type", "link"}, {"target", "../../.."}};
  const json toOut = {{"type", "link"}, {"target", out}};
  const std::pair<const char*, json> cases[] = {
      {"the chain with entries through it",
       {{"a/b/c/d/e/up", up},
        {"x", toOut},
        {"x/.bashrc", file("echo owned\n", true)},
        {"x/victim", {{"type", "link"}, {"target", "../bin"}}},
        {"x/made", {{"type", "directory"}}}}},
      {"the chain alone", {{"a/b/c/d/e/up", up}, {"x", toOut}}},
      {"the chain made in the other order", {{"a/b/c/d/e/up", up}, {"0", toOut}}},
      {"an entry beneath a link that stays inside",
       {{"lib/modules", file("modules")},
        {"lib2", {{"type", "link"}, {"target", "lib"}}},
        {"lib2/more", file("more")}}},
      {"links that loop",
       {{"p", {{"type", "link"}, {"target", "q/r"}}}, {"q", {{"type", "link"}, {"target", "p"}}}}},
  };
  for (const auto& [name, files] : cases) {
    SCOPED_TRACE(name);
    json all = files;
    all["bin/java"] = file("java", true);
    serve("linux", "java-runtime-delta", all);
    for (int run = 0; run < 2; ++run) {
      auto refused = install("java-runtime-delta");
      ASSERT_FALSE(refused);
      EXPECT_NE(refused.error().Message().find("the runtime's "), std::string::npos)
          << refused.error().Message();
    }
    EXPECT_EQ(players.Listing(), before);
    EXPECT_FALSE(fs::exists(home("java-runtime-delta") / "x"));
    EXPECT_FALSE(fs::exists(home("java-runtime-delta") / "0"));
  }

  // The first link of the chain already on disk (made by a launcher before
  // these checks): the second is refused as it is made.
  serve("linux", "java-runtime-delta", {{"bin/java", file("java", true)}, {"x", toOut}});
  fs::create_directories(home("java-runtime-delta") / "a/b/c/d/e");
  fs::create_symlink("../../..", home("java-runtime-delta") / "a/b/c/d/e/up");
  auto refused = install("java-runtime-delta");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Message().find("leads outside"), std::string::npos)
      << refused.error().Message();
  EXPECT_FALSE(fs::exists(fs::symlink_status(home("java-runtime-delta") / "x")));
  EXPECT_EQ(players.Listing(), before);
}

// A link left where a newer release has a folder is replaced by the folder,
// never followed.
TEST_F(RuntimeIndex, ALinkWhereTheManifestHasAFolderIsReplaced) {
  PlayersHome players;
  const auto before = players.Listing();
  fs::create_directories(home("java-runtime-delta"));
  fs::create_symlink(fs::path("../../../..") / players.Name(), home("java-runtime-delta") / "lib");
  serve("linux", "java-runtime-delta",
        {{"bin/java", file("java", true)}, {"lib/modules", file("modules")}});
  auto jre = install("java-runtime-delta");
  ASSERT_TRUE(jre) << jre.error().Message();
  EXPECT_FALSE(fs::is_symlink(home("java-runtime-delta") / "lib"));
  EXPECT_EQ(ReadFile(home("java-runtime-delta") / "lib/modules"), "modules");
  EXPECT_EQ(players.Listing(), before);
}

// Every start checks the runtime it runs on against the kept manifest,
// without the network and without hashing what the verification index
// vouches for; a damaged runtime is repaired or refused as unusable.
TEST_F(RuntimeIndex, EveryStartChecksTheRuntimeAndRepairsItOrRefusesIt) {
  const std::string good = "#!/bin/sh\necho java\n";
  serve(
      "linux", "java-runtime-delta",
      {{"bin/java", file(good, true)}, {"lib/modules", file("modules")}, {"release", file("21")}});
  const JavaVersion java{"java-runtime-delta", 21};
  const auto provide = [&] {
    return ProvideRuntime(Context::Background(), meta::test::kAppFolder,
                          settings(platform::PlatformTraits::Linux()), java);
  };
  auto first = provide();
  ASSERT_TRUE(first) << first.error().Message();
  // File times come from a coarse clock: a tick must pass before the index
  // written now can vouch for the files just made.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(provide());
  {
    const int hits = server.TotalHits();
    orvane::test::LogCapture log;
    ASSERT_TRUE(provide());
    EXPECT_EQ(server.TotalHits(), hits) << "the kept manifest needs no network";
    EXPECT_TRUE(log.Contains("3 files tested, 0 of them hashed")) << log.All();
  }

  const std::pair<const char*, std::function<void()>> damages[] = {
      {"cut short", [&] { fs::resize_file(first->java, 3); }},
      {"emptied", [&] { fs::resize_file(first->java, 0); }},
      {"removed", [&] { fs::remove(first->java); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    damage();
    auto repaired = provide();
    ASSERT_TRUE(repaired) << repaired.error().Message();
    EXPECT_EQ(ReadFile(first->java), good);
    EXPECT_TRUE(test::IsExecutable(first->java));
  }

  // The host no longer serves the java program: a damaged one cannot be repaired.
  server.Put("/objects/" + devworld::Sha1Hex(good), "not java");
  fs::resize_file(first->java, 0);
  auto refused = provide();
  ASSERT_FALSE(refused);
  const auto* unusable = refused.error().Find<RuntimeUnusable>();
  ASSERT_NE(unusable, nullptr) << refused.error().Message();
  EXPECT_EQ(unusable->component, "java-runtime-delta");
  EXPECT_TRUE(
      refused.error().Message().starts_with("the Java runtime java-runtime-delta cannot be used: "))
      << refused.error().Message();
}

TEST_F(RuntimeIndex, ARuntimeInUseIsNotReplacedUnderIt) {
  serve("linux", "java-runtime-delta", {{"bin/java", file("good java", true)}});
  auto jre = install("java-runtime-delta");
  ASSERT_TRUE(jre) << jre.error().Message();
  {
    // The hold lasts until inUse goes out of scope at the end of this block, which is what lets
    // the last install succeed.
    auto inUse = RuntimeInUse::Hold(jre->lockFile);
    ASSERT_TRUE(inUse) << inUse.error().Message();
    // The damage gives the installer something to replace; with an intact file there would be no
    // write for the hold to prevent.
    orvane::test::WriteFile(jre->java, "damaged");
    auto refused = install("java-runtime-delta");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().Message().find(
                  "the Java runtime java-runtime-delta is in use by a running game"),
              std::string::npos)
        << refused.error().Message();
    // The scheduler drops a wrong file it could not fetch; nothing new is written.
    EXPECT_NE(ReadFile(jre->java), "good java");
  }
  // The same damage is repaired once the hold is gone, so the earlier refusal came from the use of
  // the runtime and not from its state.
  ASSERT_TRUE(install("java-runtime-delta"));
  EXPECT_EQ(ReadFile(jre->java), "good java");
}

}  // namespace
}  // namespace orvane::runtime
