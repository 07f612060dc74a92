// The demo world's Forge and NeoForge installers, installed by hand the way
// their format says and started with the machine's Java: every library is
// served or inside the installer under the digest named for it, the client
// processors write what the install profile's digests name, and the
// bootstrap launcher starts the demo game from the patched jar. Set up the
// way the real loaders refuse, it stops with why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "child_program.hpp"
#include "game/content.hpp"
#include "game/forge_content.hpp"
#include "game/game_host.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using orvane::test::ChildProgram;
using orvane::test::TempDir;
using ::testing::HasSubstr;

using Entries = std::map<std::string, std::string>;

// Reads the whole archive into memory, entry name to content. Folder entries come along with empty
// content, and of two entries with one name the later wins.
Entries unzip(const std::string& bytes) {
  zip_error_t error;
  // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must
  // outlive the archive handle.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // Discarding closes the archive without trying to write anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open_from_source(source, ZIP_RDONLY, &error), &zip_discard);
  if (!archive) throw std::runtime_error("not a zip archive");
  Entries out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st);
    std::string content(st.size, '\0');
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
        zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
    zip_fread(entry.get(), content.data(), content.size());
    out[st.name] = std::move(content);
  }
  return out;
}

// The 12 is the length of "Main-Class: ". In "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n" the
// header is found at 23, the value starts at 35 and ends before the \r at 38, which gives "a.B". A
// jar with no manifest throws from at().
std::string mainClassOf(const std::string& jar) {
  const auto manifest = unzip(jar).at("META-INF/MANIFEST.MF");
  const auto at = manifest.find("Main-Class: ") + 12;
  return manifest.substr(at, manifest.find_first_of("\r\n", at) - at);
}

// What differs between the two loaders. gameArgs is a flat list of option and value pairs, so its
// length has to stay even for the test to check all of it.
struct LoaderCase {
  const char* name;
  const char* mavenPath;
  std::string installer;  // its path in the repository
  std::string versionName;
  std::string gameVersion;
  std::vector<std::string> gameArgs;  // some of those the game must get
};

// GoogleTest finds this by argument lookup and prints the loader's name in messages instead of the
// struct's raw bytes.
void PrintTo(const LoaderCase& loader, std::ostream* out) {
  *out << loader.name;
}

const LoaderCase kForge{"Forge",
                        devworld::kForgeMavenPath,
                        "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-installer.jar",
                        "1.20.1-forge-47.3.0",
                        "1.20.1",
                        {"--launchTarget", "forgeclient", "--fml.forgeVersion", "47.3.0"}};
// Unlike Forge's, this version name does not contain the game version, so the two are kept as
// separate fields.
const LoaderCase kNeoForge{"NeoForge",
                           devworld::kNeoForgeMavenPath,
                           "net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar",
                           "neoforge-21.1.77",
                           "1.21.1",
                           {"--fml.neoForgeVersion", "21.1.77", "--launchTarget", "forgeclient"}};

// One loader installed into a game root of its own.
class Installation {
 public:
  // Takes everything from the content tables in memory; no server runs. Only the installer itself
  // is written to disk here, for processors that ask for its path. The calls then go
  // PlaceLibraries, RunProcessors, Start, each using the files the one before it left.
  explicit Installation(const LoaderCase& loader) : loader_(loader) {
    const auto options = devworld::DefaultGameHostOptions();
    client_ = orvane::test::ReadFile(options.clientJarPath);
    auto standin = devworld::ReadForgeStandinFiles(options.forgeStandinDir);
    if (!standin) throw std::runtime_error(standin.error().Message());
    standin_ = *standin;
    // The two bases are only prefixes for the addresses in the documents. PlaceLibraries cuts
    // kHost off again to find the path in the table.
    auto content = devworld::BuildGameContent({.metaBase = "http://127.0.0.1:1",
                                               .fabricBase = kHost,
                                               .clientJar = client_,
                                               .loaderJar = "",
                                               .forgeStandin = &standin_});
    if (!content) throw std::runtime_error(content.error().Message());
    served_ = std::move(content->fabric);
    installerBytes_ = served(loader.mavenPath + loader.installer);
    installer_ = unzip(installerBytes_);
    profile_ = json::parse(installer_.at("install_profile.json"));
    version_ = json::parse(installer_.at("version.json"));
    orvane::test::WriteFile(dir_ / "installer.jar", installerBytes_);
  }

  // Throws on an unknown path, so a library address that leads nowhere fails the test with that
  // path in the message.
  const std::string& served(const std::string& path) const {
    const auto it = served_.find(path);
    if (it == served_.end()) throw std::runtime_error("the world serves no " + path);
    return it->second.body;
  }
  const std::string& installerBytes() const { return installerBytes_; }
  const json& profile() const { return profile_; }
  const json& version() const { return version_; }
  fs::path Libraries() const { return dir_ / "libraries"; }
  // The file name is set by Start, so this names the jar only after that call.
  fs::path ClientJar() const { return dir_ / "versions" / loader_.versionName / clientName_; }

  // Every library of both documents into the library folder, from its address
  // or from the installer's maven/ folder, checked against its digest.
  void PlaceLibraries() {
    // The profile lists what the processors need, the version document what the game needs; a
    // library in both is simply written twice.
    for (const auto* doc : {&profile_, &version_}) {
      for (const auto& lib : (*doc)["libraries"]) {
        const auto& artifact = lib["downloads"]["artifact"];
        const std::string path = artifact["path"];
        const std::string url = artifact["url"];
        SCOPED_TRACE(path);
        // An empty address means that the installer carries the file. Otherwise the 18 characters
        // of kHost are cut off, leaving the path from its first slash, which is the key in the
        // served table.
        const std::string bytes = url.empty() ? installer_.at("maven/" + path)
                                              : served(url.substr(std::string(kHost).size()));
        EXPECT_EQ(devworld::Sha1Hex(bytes), artifact["sha1"]);
        EXPECT_EQ(bytes.size(), artifact["size"]);
        orvane::test::WriteFile(Libraries() / path, bytes);
      }
    }
  }

  // The client processors, each run with its arguments filled.
  void RunProcessors() {
    // Runs them one at a time in the profile's order, waiting for each, so a later one can read
    // what an earlier one wrote. Their jars must already be in the library folder.
    for (const auto& processor : profile_["processors"]) {
      // The braces make a one-element array, so this compares with ["client"]. A processor without
      // "sides" runs on both sides and is kept.
      if (processor.contains("sides") && processor["sides"] != json{"client"}) continue;
      std::string classPath = path(processor["jar"]).string();
      for (const auto& entry : processor["classpath"]) classPath += ":" + path(entry).string();
      // The main class is read from the jar's manifest and named outright, because java ignores
      // -cp when started with -jar.
      std::vector<std::string> argv{ORVANE_TEST_JAVA, "-cp", classPath,
                                    mainClassOf(orvane::test::ReadFile(path(processor["jar"])))};
      for (const auto& arg : processor["args"]) argv.push_back(fill(arg));
      // The child gets this PATH and nothing else, so Java options set in the tester's environment
      // cannot change the result.
      ChildProgram run(argv, {"PATH=/usr/bin:/bin"});
      // A failed assertion leaves only this function; the calling test carries on.
      ASSERT_EQ(run.Wait(60s), 0) << run.Output();
    }
  }

  // Starts the version's main class as a launcher would, with the vanilla
  // client jar under `clientName` on the class path beside the libraries.
  std::unique_ptr<ChildProgram> Start(const std::string& clientName,
                                      const std::vector<std::string>& extraClassPath = {}) {
    // Has to come first, since ClientJar() on the next line builds its path from it.
    clientName_ = clientName;
    orvane::test::WriteFile(ClientJar(), client_);
    std::string classPath;
    for (const auto& lib : version_["libraries"])
      classPath +=
          (Libraries() / lib["downloads"]["artifact"]["path"].get<std::string>()).string() + ":";
    for (const auto& extra : extraClassPath) classPath += (Libraries() / extra).string() + ":";
    classPath += ClientJar().string();
    std::vector<std::string> argv{ORVANE_TEST_JAVA};
    // Copies each argument, so filling in the placeholders leaves the version document as it was.
    for (std::string arg : version_["arguments"]["jvm"]) {
      // Replaces every occurrence, and goes on searching after the inserted text, so a value that
      // held a placeholder itself would not loop. With libraries in /t/lib,
      // "${library_directory}/a${classpath_separator}${library_directory}/b" becomes
      // "/t/lib/a:/t/lib/b".
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"${library_directory}", Libraries().string()},
            {"${classpath_separator}", ":"},
            {"${version_name}", loader_.versionName}})
        for (auto at = arg.find(from); at != std::string::npos; at = arg.find(from, at + to.size()))
          arg.replace(at, from.size(), to);
      argv.push_back(arg);
    }
    // Order matters to java: what stands before the main class is for the virtual machine, what
    // follows it goes to the game.
    argv.insert(argv.end(), {"-cp", classPath, version_["mainClass"]});
    for (const auto& arg : version_["arguments"]["game"]) argv.push_back(arg);
    argv.insert(argv.end(), {"--username", "Tester", "--version", loader_.versionName, "--gameDir",
                             GameDir().string()});
    // The folder has to exist before the game starts, as its report is looked for there.
    fs::create_directories(GameDir());
    return std::make_unique<ChildProgram>(argv, std::vector<std::string>{"PATH=/usr/bin:/bin"});
  }

  fs::path GameDir() const { return dir_ / "game"; }

  // A data value resolved as the format says: an artifact, a file inside
  // the installer, or a literal in quotes.
  std::string value(const std::string& key) {
    const std::string v = profile_["data"][key]["client"];
    // "'abc'" gives abc: the first and last characters are dropped.
    if (v.starts_with("'")) return v.substr(1, v.size() - 2);
    if (v.starts_with("/")) {
      // The leading slash marks a path inside the installer: "/data/x.bin" is entry "data/x.bin",
      // written to extracted/data/x.bin, and the result is that file's path. Each call writes it
      // again.
      const auto file = dir_ / "extracted" / v.substr(1);
      orvane::test::WriteFile(file, installer_.at(v.substr(1)));
      return file.string();
    }
    return path(v).string();
  }

 private:
  static constexpr const char* kHost = "http://127.0.0.1:2";

  // Takes coordinates with or without brackets, since processor arguments and data values have
  // them and the jar and classpath fields may not: "[g:a:1]" and "g:a:1" lead to the same file.
  fs::path path(const std::string& coords) const {
    const bool bracketed = coords.starts_with("[");
    return Libraries() /
           devworld::MavenPath(bracketed ? coords.substr(1, coords.size() - 2) : coords);
  }

  // An argument is an artifact in brackets, a key in braces or plain text, told apart by its first
  // character. Only a whole argument is filled; a key in the middle of a text stays as it is.
  std::string fill(const std::string& arg) {
    if (arg.starts_with("[")) return path(arg).string();
    if (!arg.starts_with("{")) return arg;
    const std::string key = arg.substr(1, arg.size() - 2);
    const std::map<std::string, std::string> builtIn = {
        {"SIDE", "client"},
        {"MINECRAFT_JAR",
         (dir_ / "versions" / loader_.gameVersion / (loader_.gameVersion + ".jar")).string()},
        {"MINECRAFT_VERSION", loader_.gameVersion},
        {"ROOT", dir_.Path().string()},
        {"INSTALLER", (dir_ / "installer.jar").string()},
        {"LIBRARY_DIR", Libraries().string()}};
    // Written only when a processor asks for it. This is the copy under the game version's folder,
    // apart from the one Start puts under the loader's version.
    if (key == "MINECRAFT_JAR") orvane::test::WriteFile(builtIn.at(key), client_);
    // The built-in names win over data entries of the same name.
    if (const auto it = builtIn.find(key); it != builtIn.end()) return it->second;
    return value(key);
  }

  LoaderCase loader_;
  TempDir dir_;
  std::string client_, installerBytes_, clientName_;
  devworld::ForgeStandinFiles standin_;
  devworld::FileTable served_;
  Entries installer_;
  json profile_, version_;
};

// Holds no state; it only carries the loader as the test's parameter.
class ForgeStandin : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(ForgeStandin, InstallsAndStartsTheGameFromThePatchedJar) {
  const auto& loader = GetParam();
  Installation install(loader);
  // The installer where the settings' repository base leads, its digest beside it.
  const auto sha1 = install.served(loader.mavenPath + loader.installer + ".sha1");
  // The expression must match the whole text, so even a newline after the 40 digits would fail.
  EXPECT_THAT(sha1, ::testing::MatchesRegex("[0-9a-f]{40}"));
  EXPECT_EQ(sha1, devworld::Sha1Hex(install.installerBytes()));
  EXPECT_EQ(install.profile()["spec"], 1);
  EXPECT_EQ(install.version()["id"], loader.versionName);
  EXPECT_EQ(install.version()["inheritsFrom"], loader.gameVersion);
  EXPECT_EQ(install.version()["logging"], json::object());

  install.PlaceLibraries();
  install.RunProcessors();
  // Each output is what the profile's digest names, so a launcher's check passes.
  for (const auto& processor : install.profile()["processors"]) {
    // Skips server-only processors, which RunProcessors did not run either, so their outputs do
    // not exist.
    if (processor.value("sides", json()) == json{"server"}) continue;
    // File and digest are both keys in braces, resolved through the profile's data. "{OUT}"
    // becomes OUT, whose value leads to a file, and "{OUT_SHA}" becomes OUT_SHA, whose quoted
    // value is the bare digest.
    for (const auto& [file, digest] : processor["outputs"].items()) {
      SCOPED_TRACE(file);
      const std::string sha = digest;
      EXPECT_EQ(
          devworld::Sha1Hex(orvane::test::ReadFile(install.value(file.substr(1, file.size() - 2)))),
          install.value(sha.substr(1, sha.size() - 2)));
    }
  }

  auto game = install.Start(loader.versionName + ".jar");
  // Asserted rather than expected, because without a clean exit there may be no report to read
  // below.
  ASSERT_EQ(game->Wait(60s), 0) << game->Output();
  const auto report =
      json::parse(orvane::test::ReadFile(install.GameDir() / "orvane-demo-report.json"));
  EXPECT_EQ(report["mainClass"], "cpw.mods.bootstraplauncher.BootstrapLauncher");
  // The jar handed to Start ends in the version name, so this ending shows that the game ran from
  // another jar, the patched one.
  EXPECT_THAT(report["gameJar"].get<std::string>(), ::testing::EndsWith("-client.jar"));
  // Asserted so that reading the first element below is valid.
  ASSERT_EQ(report["modulePath"].size(), 8u);
  EXPECT_THAT(report["modulePath"][0].get<std::string>(),
              ::testing::StartsWith(install.Libraries().string() + "/cpw/mods/bootstraplauncher/"));
  const auto args = report["args"].get<std::vector<std::string>>();
  // Steps over pairs: with four entries i is 0 and 2, and each option must be directly followed by
  // its value. Where the pair stands among the arguments does not matter.
  for (std::size_t i = 0; i + 1 < loader.gameArgs.size(); i += 2) {
    const auto at = std::find(args.begin(), args.end(), loader.gameArgs[i]);
    ASSERT_NE(at, args.end()) << loader.gameArgs[i];
    EXPECT_EQ(*(at + 1), loader.gameArgs[i + 1]);
  }
}

// The suffix becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Loaders, ForgeStandin, ::testing::Values(kForge, kNeoForge),
                         [](const auto& info) { return std::string(info.param.name); });

// Each refusal must end with exit status 1 and its reason in the output. Wait gives -1 for a
// program killed by a signal, so a crash does not pass as a refusal.
TEST(ForgeStandin, StopsAsTheRealLoadersDoOnWhatTheyRefuse) {
  struct Case {
    const char* what;
    LoaderCase loader;
    std::string clientName;
    std::vector<std::string> extraClassPath;
    const char* why;
  };
  // Each case breaks one thing only: the second keeps the client jar name that the passing test
  // uses, so the doubled library alone is to blame.
  const Case cases[] = {
      {"the client jar named outside the ignore list",
       kForge,
       "1.20.1.jar",
       {},
       "the game jar 1.20.1.jar is on the class path and matches no entry of -DignoreList"},
      {"the game's older log4j beside the loader's",
       kNeoForge,
       "neoforge-21.1.77.jar",
       {"org/apache/logging/log4j/log4j-api/2.19.0/log4j-api-2.19.0.jar"},
       "two versions of log4j-api on the class path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh game root for each case, so no jar or report is left over from the one before.
    Installation install(c.loader);
    install.PlaceLibraries();
    install.RunProcessors();
    auto game = install.Start(c.clientName, c.extraClassPath);
    EXPECT_EQ(game->Wait(60s), 1) << game->Output();
    EXPECT_THAT(game->Output(), HasSubstr(c.why));
    // The game writes this report when it runs, so its absence shows that the loader stopped
    // first.
    EXPECT_FALSE(fs::exists(install.GameDir() / "orvane-demo-report.json"));
  }
  // Without the processors' outputs the loader has no game to start.
  Installation bare(kNeoForge);
  // RunProcessors is left out on purpose; the libraries and the client jar's name are right, so
  // the missing outputs are the only reason to stop.
  bare.PlaceLibraries();
  auto game = bare.Start("neoforge-21.1.77.jar");
  EXPECT_EQ(game->Wait(60s), 1) << game->Output();
  EXPECT_THAT(game->Output(), HasSubstr("the installer's processors did not make"));
}

}  // namespace
}  // namespace orvane::integration
