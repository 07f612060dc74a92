/*
 * Runs Extract against an HTTP server inside the test process and checks the unpacked Java
 * runtime, the log and the error messages. StaticHost serves one body under every path and counts
 * requests, so a test can tell a fresh download from a runtime that was reused. The ExtractTest
 * fixture points XDG_CACHE_HOME at a temporary folder, and its settings pair the host's address
 * with a digest of the expected body. From there the tests cover a first install, reuse, refused
 * archives, repair of damaged runtimes, an unreachable host and the path layout.
 */
#include "game/runtime/extract.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "game/meta/game_root.hpp"
#include "game/runtime/unpacked_record.hpp"
#include "platform/process.hpp"
#include "support/close_after_each_request.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvane::runtime {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::WriteFile;

// EVP_Digest sets length to the bytes it wrote, 32 for SHA-256, so the result is 64 lowercase hex
// digits; the 02 in the format keeps leading zeros, turning byte 0x0a into "0a".
std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// The static host: serves one body (with a status) under every path.
class StaticHost {
 public:
  // The port is bound before the thread starts, so Base() is valid as soon as the constructor
  // returns. The thread starts in the constructor's body, when every member, including those
  // declared after it, is already initialised.
  StaticHost(std::string body, int status = 200) : body_(std::move(body)), status_(status) {
    orvane::test::CloseAfterEachRequest(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Runs on the server's side, not on the test's thread, hence the atomic counter. The path is a
    // plain string, so read LastPath() only after the request has ended.
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      path_ = req.path;
      res.status = status_;
      res.set_content(body_, status_ == 200 ? "application/zip" : "text/html");
    });
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost: wait for it (bounded).
    for (int i = 0; i < 10000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind return, which lets join() finish; destroying a thread that is
  // still joinable would end the whole test program.
  ~StaticHost() {
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Hits() const { return hits_; }
  std::string LastPath() const { return path_; }

 private:
  std::string body_;
  int status_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> hits_{0};
  std::string path_;
};

// The community's archive for Java 17, as the settings name it.
Result<JavaRuntime> extract17(const RuntimeSettings& s, RuntimeCheck check = RuntimeCheck::Stamps) {
  // ArchiveFor(17) is dereferenced unchecked, so the settings passed in must carry both a host and
  // a digest.
  return Extract(Context::Background(), meta::test::kAppFolder, s, *s.ArchiveFor(17), check);
}

// Gives each test its own empty cache folder through the environment, and puts the variable back
// afterwards. Since the environment belongs to the whole process, these tests can't run side by
// side in threads.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
    platform::SetEnvironmentValue("XDG_CACHE_HOME", cache.Path().string());
  }
  void TearDown() override {
    // An empty old_ stands for a variable that was unset or set to nothing; both end up cleared.
    if (old_.empty())
      platform::ClearEnvironmentValue("XDG_CACHE_HOME");
    else
      platform::SetEnvironmentValue("XDG_CACHE_HOME", old_);
  }
  static const std::string& realArchive() {
    // Read from disk on first use and then shared by all tests of the process.
    static const std::string bytes = ReadFile(ORVANE_DEMO_RUNTIME_ZIP);
    return bytes;
  }
  // The digest comes from the body argument, not from what the host serves; passing two different
  // bodies is how a test provokes a digest mismatch.
  RuntimeSettings settingsFor(const StaticHost& host, const std::string& body) {
    RuntimeSettings s;
    s.staticHostBase = host.Base();
    s.archiveSha256 = sha256Hex(body);
    return s;
  }
  fs::path root() const { return cache.Path() / "OrvaneLauncher" / "jre"; }

  test::TempDir cache;
  std::string old_;
};

TEST_F(ExtractTest, ProvisionsARealRuntimeOnce) {
  ASSERT_FALSE(realArchive().empty());
  StaticHost host(realArchive());
  // Must exist before the extraction, as the test looks for lines logged during it.
  test::LogCapture log;
  auto jre = extract17(settingsFor(host, realArchive()));
  ASSERT_TRUE(jre) << jre.error().Message();
  EXPECT_EQ(jre->home, (root() / "jdk-17.0.3+7-jre").string());
  EXPECT_EQ(jre->java, (root() / "jdk-17.0.3+7-jre" / "bin" / "java").string());
  EXPECT_EQ(host.LastPath(), "/OpenJDK17U-jre_x64_linux_hotspot_17.0.3_7.zip");
  // Actually starts the unpacked program, which also proves its executable bit. The quotes keep
  // the shell from splitting the path, and the redirection hides the version text that Java prints
  // to stderr.
  EXPECT_EQ(std::system(("'" + jre->java + "' -version 2>/dev/null").c_str()), 0);
  EXPECT_TRUE(log.Contains("OPEN: " + jre->java)) << "one line per unpacked file";
  for (const auto& e : fs::directory_iterator(root()))
    EXPECT_EQ(e.path().filename(), "jdk-17.0.3+7-jre") << "no staging folder left behind";

  auto again = extract17(settingsFor(host, realArchive()));
  ASSERT_TRUE(again);
  EXPECT_EQ(host.Hits(), 1) << "an installed runtime is not fetched again";
}

// A java program without the record of a whole runtime is no runtime.
TEST_F(ExtractTest, AJavaProgramAloneIsUnpackedAgain) {
  StaticHost host(realArchive());
  fs::create_directories(root() / "jdk-17.0.3+7-jre" / "bin");
  // An empty file at the right path, with no record beside it: a check that only asked whether the
  // program exists would accept it.
  WriteFile(root() / "jdk-17.0.3+7-jre" / "bin" / "java", "");
  auto jre = extract17(settingsFor(host, realArchive()));
  ASSERT_TRUE(jre) << jre.error().Message();
  EXPECT_EQ(host.Hits(), 1);
  EXPECT_EQ(std::system(("'" + jre->java + "' -version 2>/dev/null").c_str()), 0);
}

TEST_F(ExtractTest, AFolderNamedLikeTheJavaProgramIsReplaced) {
  StaticHost host(realArchive());
  fs::create_directories(root() / "jdk-17.0.3+7-jre" / "bin" / "java");
  // A marker that would survive if the archive were unpacked over the old folder; its absence
  // later shows that the folder was replaced as a whole.
  WriteFile(root() / "jdk-17.0.3+7-jre" / "stale", "left from before");
  auto jre = extract17(settingsFor(host, realArchive()));
  ASSERT_TRUE(jre) << jre.error().Message();
  EXPECT_EQ(host.Hits(), 1);
  EXPECT_TRUE(fs::is_regular_file(jre->java));
  EXPECT_FALSE(fs::exists(root() / "jdk-17.0.3+7-jre" / "stale"));
}

TEST_F(ExtractTest, RefusedArchivesLeaveNothingBehind) {
  {
    StaticHost notFound("<html>404</html>", 404);
    auto jre = extract17(settingsFor(notFound, realArchive()));
    ASSERT_FALSE(jre);
    EXPECT_TRUE(jre.error().Message().starts_with("unable to read jre archive: "))
        << jre.error().Message();
  }
  {
    StaticHost other(realArchive());
    // The host serves the real archive while the settings expect the digest of other text, so the
    // download succeeds and the comparison fails.
    auto s = settingsFor(other, "something else");
    auto jre = extract17(s);
    ASSERT_FALSE(jre);
    EXPECT_NE(jre.error().Message().find("expected " + s.archiveSha256), std::string::npos)
        << jre.error().Message();
  }
  {
    // An archive whose digest is right but holds an entry climbing out.
    test::TempDir dir;
    // Joined to the jre folder, the second entry resolves to OrvaneLauncher/escape, the path
    // tested below. The entry before it is harmless, so the refusal has to come from the climbing
    // name.
    WriteFile(dir / "make.py", "import zipfile\nz = zipfile.ZipFile('" +
                                   (dir / "evil.zip").string() +
                                   "', 'w')\nz.writestr('jdk-17.0.3+7-jre/bin/java', 'x')\n"
                                   "z.writestr('jdk-17.0.3+7-jre/../../escape', 'x')\nz.close()\n");
    ASSERT_EQ(std::system(("python3 '" + (dir / "make.py").string() + "'").c_str()), 0);
    const auto evil = ReadFile(dir / "evil.zip");
    StaticHost host(evil);
    auto jre = extract17(settingsFor(host, evil));
    ASSERT_FALSE(jre);
    EXPECT_TRUE(jre.error().Message().starts_with("unable to create gzip stream: "))
        << jre.error().Message();
    EXPECT_FALSE(fs::exists(cache.Path() / "OrvaneLauncher" / "escape"));
  }
  // All three refusals share this cache, so one look at the end covers them. The jre folder itself
  // may or may not have been made, and is_empty throws on a missing path.
  EXPECT_FALSE(fs::exists(root() / "jdk-17.0.3+7-jre"));
  if (fs::exists(root())) EXPECT_TRUE(fs::is_empty(root()));
}

TEST_F(ExtractTest, AnArchiveLargerThanTheLimitIsRefusedAsItArrives) {
  StaticHost host(realArchive());
  auto s = settingsFor(host, realArchive());
  // 1 << 20 is 1048576, the number the message must quote; the real archive has to be larger than
  // that for this test to work.
  s.archiveSizeLimit = 1 << 20;
  auto jre = extract17(s);
  ASSERT_FALSE(jre);
  EXPECT_EQ(jre.error().Message(), "unable to read jre archive: the archive exceeds 1048576 bytes");
  ASSERT_TRUE(fs::exists(root()));
  EXPECT_TRUE(fs::is_empty(root())) << "the partial archive is removed";

  // The limit is inclusive: an archive of exactly this size is accepted.
  s.archiveSizeLimit = realArchive().size();
  auto exact = extract17(s);
  ASSERT_TRUE(exact) << exact.error().Message();
  for (const auto& e : fs::directory_iterator(root()))
    EXPECT_EQ(e.path().filename(), "jdk-17.0.3+7-jre") << "no archive file left behind";
}

// Every use checks the runtime against its record, by the files' stamps
// once the verification index knows them; whatever the record shows wrong
// brings the archive again.
TEST_F(ExtractTest, EveryUseChecksTheRecordAndUnpacksAgainWhatItShowsWrong) {
  StaticHost host(realArchive());
  const auto s = settingsFor(host, realArchive());
  auto first = extract17(s);
  ASSERT_TRUE(first) << first.error().Message();
  const fs::path home = first->home;
  const fs::path record = home / kUnpackedRecordName;
  ASSERT_TRUE(fs::is_regular_file(record)) << "the runtime is recorded as it is unpacked";
  {
    // Opened after the installing call, so it holds only the lines of the next three checks.
    test::LogCapture log;
    ASSERT_TRUE(extract17(s));
    ASSERT_TRUE(extract17(s));
    ASSERT_TRUE(extract17(s, RuntimeCheck::EveryFile));
    EXPECT_EQ(host.Hits(), 1) << "an intact runtime is not fetched again";
    // Files hashed by each check, from its log line.
    std::vector<std::pair<int, int>> checks;
    const std::regex line(R"(is as unpacked: (\d+) files, (\d+) of them hashed)");
    for (const auto& text : log.Lines()) {
      std::smatch m;
      if (std::regex_search(text, m, line)) checks.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
    }
    ASSERT_EQ(checks.size(), 3u) << log.All();
    const int files = checks[0].first;
    // A floor that keeps the comparisons below from passing trivially with zero files.
    EXPECT_GT(files, 50);
    EXPECT_EQ(checks[0].second, files) << "the first check hashes every file";
    EXPECT_EQ(checks[1].second, 0) << "unchanged files are taken on their stamps";
    EXPECT_EQ(checks[2].second, files) << "checking every file hashes them all";
  }

  // Writes back well-formed JSON, so a refusal comes from the edited value and not from broken
  // syntax.
  const auto editRecord = [&](const std::function<void(nlohmann::json&)>& edit) {
    auto json = nlohmann::json::parse(ReadFile(record));
    edit(json);
    WriteFile(record, json.dump());
  };
  // Good contents kept from before any damage, to compare with after each repair.
  const std::string java = ReadFile(first->java);
  const std::string tzdb = ReadFile(home / "lib/tzdb.dat");
  struct Case {
    const char* name;
    std::function<void()> damage;
    // Text expected right after "needs repair: " in the log; the ones ending in a colon leave the
    // details of the damage open.
    std::string found;
  } cases[] = {
      {"the java program cut short", [&] { fs::resize_file(first->java, java.size() / 2); },
       "bin/java differs from the archive"},
      {"the java program emptied", [&] { fs::resize_file(first->java, 0); },
       "bin/java differs from the archive"},
      {"a file changed at its size",
       [&] {
         // Opening for both reading and writing keeps the existing contents; writing alone would
         // truncate the file.
         std::fstream f(home / "lib/tzdb.dat", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         // XOR with a nonzero mask always yields a different byte, so the contents change while
         // the size doesn't.
         f.put(static_cast<char>(tzdb[100] ^ 0x5a));
       },
       "lib/tzdb.dat differs from the archive"},
      {"a file removed", [&] { fs::remove(home / "lib/libzip.so"); }, "lib/libzip.so is missing"},
      {"no record (an older launcher)", [&] { fs::remove(record); },
       "it has no record of its files"},
      {"a record cut short", [&] { WriteFile(record, "{\"archiveSha256\": "); },
       "its record is damaged: "},
      {"a record naming a file outside the runtime",
       [&] { editRecord([](nlohmann::json& j) { j["files"][0]["path"] = "../../escape"; }); },
       "its record is damaged: "},
      {"a record of another archive",
       [&] { editRecord([](nlohmann::json& j) { j["archiveSha256"] = std::string(64, 'a'); }); },
       "it was unpacked from another archive"},
  };
  // Each case starts from the runtime the previous one repaired, so the order doesn't matter as
  // long as every repair is complete.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int hits = host.Hits();
    c.damage();
    test::LogCapture log;
    auto repaired = extract17(s);
    ASSERT_TRUE(repaired) << repaired.error().Message();
    // Exactly one more request: the damage was noticed, and a single download mended it.
    EXPECT_EQ(host.Hits(), hits + 1);
    EXPECT_TRUE(log.Contains("the Java runtime " + home.string() + " needs repair: " + c.found))
        << log.All();
    EXPECT_TRUE(log.Contains("the Java runtime " + home.string() + " was unpacked again"));
    // Compared inside EXPECT_TRUE so that a failure doesn't print whole binary files.
    EXPECT_TRUE(ReadFile(first->java) == java);
    EXPECT_TRUE(ReadFile(home / "lib/tzdb.dat") == tzdb);
    EXPECT_TRUE(fs::is_regular_file(home / "lib/libzip.so"));
    EXPECT_TRUE(CheckUnpackedRuntime(home.string(), s.archiveSha256,
                                     (home / kRuntimeIndexName).string(), false))
        << "recorded anew";
  }
  EXPECT_FALSE(fs::exists(cache.Path() / "escape"));
}

TEST_F(ExtractTest, UnreachableHost) {
  RuntimeSettings s;
  // Expects nothing to listen on port 1, so the connection itself fails. The message then says
  // "unable to get", where a bad answer from a host gives "unable to read".
  s.staticHostBase = "http://127.0.0.1:1";
  s.archiveSha256 = std::string(64, '0');
  auto jre = extract17(s);
  ASSERT_FALSE(jre);
  EXPECT_TRUE(jre.error().Message().starts_with("unable to get jre archive: "))
      << jre.error().Message();

  // The archive is borrowed from s because settings without a host have none to offer; only the
  // settings passed to Extract lack the host.
  auto unset =
      Extract(Context::Background(), meta::test::kAppFolder, RuntimeSettings{}, *s.ArchiveFor(17));
  ASSERT_FALSE(unset);
  EXPECT_EQ(unset.error().Message(),
            "unable to get jre archive: no static file host is set for the Java runtime");
}

TEST(RuntimePaths, FollowTheTraits) {
  auto linux = LocateRuntime("/c", meta::test::kAppFolder, platform::PlatformTraits::Linux(),
                             "jdk-17.0.3+7-jre");
  EXPECT_EQ(linux.root, "/c/OrvaneLauncher/jre");
  EXPECT_EQ(linux.home, "/c/OrvaneLauncher/jre/jdk-17.0.3+7-jre");
  EXPECT_EQ(linux.java, "/c/OrvaneLauncher/jre/jdk-17.0.3+7-jre/bin/java");
  auto windows = LocateRuntime("/c", meta::test::kAppFolder, platform::PlatformTraits::Windows(),
                               "jdk-17.0.3+7-jre");
  // Under the Windows traits only the program's name changes; the folders and forward slashes stay
  // as for Linux.
  EXPECT_EQ(windows.java, "/c/OrvaneLauncher/jre/jdk-17.0.3+7-jre/bin/java.exe");
}

}  // namespace
}  // namespace orvane::runtime
