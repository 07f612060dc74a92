// The launcher updates itself the way a player meets it: a copy of a built
// browser launcher in a folder of its own, the demo world serving a newer
// build (its patch made by Debian's bsdiff, signed with a key the launcher
// trusts), the page's bound calls over the launcher's HTTP bridge, and a
// restart into the new executable, which takes the old one's process.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "child_program.hpp"
#include "support/temp_dir.hpp"

namespace orvane::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using orvane::test::ChildProgram;
using orvane::test::ReadFile;
using orvane::test::TempDir;

// The browser launcher built as 0.1.86 and as 0.1.87, both trusting the key
// that signs the demo world's releases here.
const fs::path kOldLauncher = UPDATE_LAUNCHER_OLD;
const fs::path kNewLauncher = UPDATE_LAUNCHER_NEW;
const fs::path kSigningKey = UPDATE_SIGNING_KEY;
const fs::path kDevworld = ORVANE_DEVWORLD_PROGRAM;

std::string sha256Hex(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", out[i]);
  return hex;
}

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void install(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(0755));
}

// A launcher's HTTP bridge, as the page calls it.
class Bridge {
 public:
  // From "orvane-browser listening on http://127.0.0.1:PORT/?token=TOKEN".
  explicit Bridge(const std::string& line) {
    static const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=(\S+))");
    std::smatch m;
    if (!std::regex_search(line, m, address)) throw std::runtime_error("no address in: " + line);
    port = std::stoi(m[1]);
    token = m[2];
  }

  // The call's JSON result; a failed call throws with the launcher's error text.
  json Call(const std::string& name) const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(180, 0);
    auto res =
        client.Post("/bridge/" + name, {{"X-Orvane-Token", token}}, "[]", "application/json");
    if (!res) throw std::runtime_error(name + ": " + httplib::to_string(res.error()));
    if (res->status != 200) throw std::runtime_error(name + ": " + res->body);
    return json::parse(res->body);
  }

  int port = 0;
  std::string token;
};

// The test's own folders for everything the programs write.
std::vector<std::string> environmentIn(const fs::path& home) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.string()};
  for (const char* name : {"cache", "config", "data", "run"}) fs::create_directories(home / name);
  fs::permissions(home / "run", fs::perms::owner_all);
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
  return env;
}

// The demo world on free ports; the launchers find it through its address file.
std::unique_ptr<ChildProgram> startDevworld(const fs::path& releases, const fs::path& addresses,
                                            const std::vector<std::string>& env) {
  auto world = std::make_unique<ChildProgram>(
      std::vector<std::string>{kDevworld.string(), "--releases", releases.string(),
                               "--address-file", addresses.string()},
      env);
  // Start-up makes the patches with bsdiff: seconds for the stripped launchers.
  if (world->WaitForLine("orvane-devworld ready", 100s)) return world;
  ADD_FAILURE() << "the demo world did not start:\n" << world->Output();
  return nullptr;
}

TEST(LauncherUpdate, PageCallUpdatesTheLauncherAndRestartRunsTheNewOne) {
  TempDir dir;
  const fs::path app = dir / "app";
  const fs::path exe = app / "orvane-browser";
  install(kOldLauncher, exe);
  const fs::path releases = dir / "releases";
  install(kOldLauncher, releases / "linux" / "0.1.86");
  install(kNewLauncher, releases / "linux" / "0.1.87");
  fs::copy_file(kSigningKey, releases / "update-key.pem");
  const std::string releaseDigest = sha256Hex(ReadFile(releases / "linux" / "0.1.87"));
  ASSERT_NE(sha256Hex(ReadFile(exe)), releaseDigest);
  auto env = environmentIn(dir / "home");
  const fs::path addresses = dir / "devworld.json";
  env.push_back("ORVANE_DEVWORLD_ADDRESSES=" + addresses.string());

  auto world = startDevworld(releases, addresses, env);
  ASSERT_TRUE(world);
  ASSERT_TRUE(world->WaitForLine("linux 0.1.87 with 1 patch(es), signed", 1s)) << world->Output();

  ChildProgram launcher({exe.string()}, env);
  auto listening = launcher.WaitForLine("orvane-browser listening on", 120s);
  ASSERT_TRUE(listening) << launcher.Output();
  ASSERT_TRUE(launcher.WaitForLine("OrvaneLauncher 0.1.86", 60s)) << launcher.Output();
  const Bridge old(listening->text);

  // The page's start: JSReady, its first state, then SelfUpdate.
  EXPECT_EQ(old.Call("JSReady"), json(nullptr));
  const json first = old.Call("State");
  EXPECT_EQ(first["popup"], json(nullptr)) << first.dump();
  EXPECT_EQ(old.Call("CheckUpdate"), json({{"major", 0}, {"minor", 1}, {"patch", 87}}));
  EXPECT_EQ(old.Call("SelfUpdate"), json(nullptr)) << launcher.Output();
  const json updated = old.Call("State");
  EXPECT_EQ(updated["popup"], "updated") << updated.dump();
  EXPECT_EQ(updated["component"], first["component"]);

  // The release is in place under the launcher's own name, nothing beside it,
  // and it was a signed update.
  EXPECT_EQ(sha256Hex(ReadFile(exe)), releaseDigest);
  EXPECT_EQ(listing(app), std::vector<std::string>{"orvane-browser"});
  EXPECT_TRUE(launcher.WaitForLine("self update done", 30s)) << launcher.Output();
  EXPECT_FALSE(launcher.WaitForLine("is not signed", 0s)) << launcher.Output();

  // Restart: the old process quits its bridge and starts the new executable.
  EXPECT_EQ(old.Call("RestartSelf"), json(nullptr));
  auto relisting = launcher.WaitForLine("orvane-browser listening on", 120s, listening->index + 1);
  ASSERT_TRUE(relisting) << launcher.Output();
  ASSERT_TRUE(launcher.WaitForLine("OrvaneLauncher 0.1.87", 60s, listening->index + 1))
      << launcher.Output();
  const Bridge next(relisting->text);
  EXPECT_NE(next.token, old.token);
  // The same process runs the new executable (exec), rather than keeping the
  // old image alive while it waits for a child.
  EXPECT_EQ(fs::read_symlink(fmt::format("/proc/{}/exe", launcher.Pid())), exe);
  // The running launcher asks as 0.1.87, which the demo world holds newest.
  EXPECT_EQ(next.Call("CheckUpdate"), json(nullptr));
  EXPECT_EQ(next.Call("JSReady"), json(nullptr));
  EXPECT_EQ(next.Call("State")["popup"], json(nullptr));

  // The file on disk says so as well.
  ChildProgram version({exe.string(), "--version"}, env);
  EXPECT_TRUE(version.WaitForLine("orvane-browser 0.1.87", 60s)) << version.Output();
  EXPECT_EQ(version.Wait(60s), 0);

  // Closing the new launcher ends the process. (The launcher may end before
  // its answer to the quit call is out.)
  try {
    next.Call("runtime.Quit");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(launcher.Wait(60s), 0) << launcher.Output();

  world->Signal(SIGTERM);
  EXPECT_EQ(world->Wait(60s), 0) << world->Output();
}

}  // namespace
}  // namespace orvane::integration
