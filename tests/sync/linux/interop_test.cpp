// Two independent gRPC stacks agreeing on the schema: grpc-js (Node) calls the
// demo sync service, and serves the launcher's client.
// Linux's alone: node runs as a child process with pipes, which a Windows
// test has no way to start yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "net/part_fetch.hpp"
#include "net/sha1.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_file_info.hpp"
#include "sync/sync_server.hpp"
#include "sync/version.hpp"

namespace orvane::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ORVANE_SOURCE_DIR has to be a string literal, because it is joined to the suffix by literal
// concatenation.
const std::string kInterop = ORVANE_SOURCE_DIR "/tests/interop";

bool nodeReady() {
  return fs::exists(kInterop + "/node_modules/@grpc/grpc-js") &&
         fs::exists(kInterop + "/node_modules/@grpc/proto-loader");
}

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in: inside a
// helper it would leave only the helper and the test would run on. A missing package fails the
// test instead of skipping it.
#define REQUIRE_NODE() \
  ASSERT_TRUE(nodeReady()) << "run scripts/setup: " << kInterop << "/node_modules is missing"

TEST(Interop, NodeClientCallsTheDemoService) {
  REQUIRE_NODE();
  // Port 0 lets the system pick a free port, so the script is told the address through Target().
  auto server =
      devworld::SyncServer::Start({.root = ORVANE_SOURCE_DIR "/tools/devworld/sample", .port = 0});
  ASSERT_TRUE(server) << server.error().Message();
  // The script gets twice the default limit. If it overruns, exitCode is -1 and the check below
  // prints what it wrote to its error output.
  auto run =
      orvane::test::Run({"node", kInterop + "/call_service.mjs", (*server)->Target()}, "", 120s);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto out = nlohmann::json::parse(run.out);

  // Fatal, because the checks below index the array, and indexing a const json value past its end
  // is undefined behavior.
  ASSERT_EQ(out["modpacks"].size(), 5u);
  EXPECT_EQ(out["modpacks"][0]["id"], "vanilla-plains");
  EXPECT_EQ(out["modpacks"][0]["launcher"], "Vanilla");
  EXPECT_EQ(out["modpacks"][0]["minecraftVersion"], "1.20.1");
  // The key has to be present with a null value: looking up a missing key in a const json object
  // is undefined too.
  EXPECT_TRUE(out["modpacks"][0]["loaderVersion"].is_null());
  EXPECT_EQ(out["modpacks"][1]["launcher"], "Fabric");
  EXPECT_EQ(out["modpacks"][1]["loaderVersion"], "0.15.11");
  EXPECT_EQ(out["modpacks"][4]["launcher"], "NeoForge");
  EXPECT_EQ(out["modpacks"][2]["hidden"], true);

  // Counted so that an empty manifest list, over which the loops would pass without checking
  // anything, still fails.
  int files = 0;
  for (const auto& [id, manifest] : out["manifests"].items()) {
    for (const auto& f : manifest["files"]) {
      ++files;
      EXPECT_EQ(f["modpack"], id);
      EXPECT_EQ(f["downloaded"]["code"], "OK") << f.dump();
      EXPECT_EQ(f["downloaded"]["sha1"], f["sha1"]) << f.dump();
      EXPECT_EQ(f["downloaded"]["size"], f["size"]) << f.dump();
      // Twenty digest bytes written as hex digits.
      EXPECT_EQ(f["sha1"].get<std::string>().size(), 40u);
    }
  }
  EXPECT_EQ(files, 9);
  const auto& fabricFiles = out["manifests"]["fabric-meadow"]["files"];
  EXPECT_EQ(fabricFiles[0]["kind"], "Config");
  EXPECT_EQ(fabricFiles[2]["kind"], "Mod");
  EXPECT_EQ(out["players"]["vanilla-plains"]["players"],
            nlohmann::json::parse(R"(["Alex","Steve"])"));
  EXPECT_EQ(out["refused"]["code"], "NOT_FOUND");
  EXPECT_EQ(out["hasUpdate"]["has_update"], false);
  EXPECT_EQ(out["getUpdate"]["code"], "FAILED_PRECONDITION");
}

TEST(Interop, OurClientAgainstANodeService) {
  REQUIRE_NODE();
  // Declared before the client, so it is destroyed after it: the service is still there while the
  // client is torn down.
  orvane::test::Child node({"node", kInterop + "/serve.mjs"});
  auto line = node.ReadLine(60s);
  ASSERT_TRUE(line) << "the Node service did not start";
  // rfind with position 0 can match only at the start, so this is a prefix test. From a line "PORT
  // 50051", substr(5) below leaves "50051".
  ASSERT_EQ(line->rfind("PORT ", 0), 0u) << *line;
  auto client = OpenTSyncClient("127.0.0.1:" + line->substr(5));
  ASSERT_TRUE(client);
  // One limit shared by the listing and all four fetches, not a fresh minute for each.
  const auto ctx = Context::Background().WithTimeout(60s);

  auto list = (*client)->ListModpacks(ctx, {}, {FailFast{}});
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->modpacks_size(), 2);
  EXPECT_EQ(list->modpacks(0).modpack().id(), "node-vanilla");
  EXPECT_EQ(VerString(list->modpacks(0).modpack_version()), "1.2.3");
  EXPECT_FALSE(list->modpacks(0).has_loader_version());
  EXPECT_EQ(list->modpacks(1).launcher(), pb::ModpackMeta::Fabric);
  // A negative part shows that both stacks use the same signed encoding for version numbers.
  EXPECT_EQ(VerString(list->modpacks(1).modpack_version()), "-1.0.7");
  EXPECT_EQ(VerString(list->modpacks(1).loader_version()), "0.14.19");
  EXPECT_TRUE(list->modpacks(1).hidden());

  orvane::test::TempDir dir;
  // Fetched as a modpack file is: into its part, verified, then moved into place.
  auto fetch = [&](const std::string& uri, std::string_view content) {
    // The digest comes from the content the test expects, not from the service, so a fetch
    // succeeds only if Node sent exactly those bytes.
    net::Sha1Hasher hasher;
    hasher.Update(content);
    const net::Sha1Digest digest = hasher.Finish();
    pb::FileID file;
    file.set_modpack("node-vanilla");
    file.set_uri(uri);
    file.set_sha1(std::string(digest.begin(), digest.end()));
    auto info = Info(file, *client);
    // EXPECT and not ASSERT: the lambda returns a value, and ASSERT can be used only where the
    // function returns void.
    EXPECT_TRUE(info);
    return net::FetchVerified(ctx, info->FileURL(), (dir / info->FilePath()).string(),
                              info->FileSha1(), 0, info->GetDownloader(ctx));
  };

  std::string pattern(100000, '\0');
  // The values run 3, 10, 17 and so on, and repeat only every 251 bytes. As 251 is an odd prime,
  // two neighbouring blocks of a power-of-two size differ, and swapping them would show.
  for (std::size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<char>((i * 7 + 3) % 251);
  ASSERT_TRUE(fetch("data/pattern.bin", pattern));
  // Compared inside EXPECT_TRUE so that a failure does not print 100000 bytes twice.
  EXPECT_TRUE(orvane::test::ReadFile(dir / "data/pattern.bin") == pattern);

  ASSERT_TRUE(fetch("data/empty.bin", ""));
  EXPECT_EQ(orvane::test::ReadFile(dir / "data/empty.bin"), "");

  // The digest is that of empty content, yet the error expected is the one that ended the stream,
  // not a digest mismatch.
  auto broken = fetch("data/broken.bin", "");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().Message(),
            "3 attempts failed: unable to read tsync response tsync://data/broken.bin: rpc error: "
            "code = DataLoss desc = broken on purpose");
  EXPECT_FALSE(fs::exists(dir / "data/broken.bin"));
  // The part's name is the file's own with a dot before and .part after. After the last attempt
  // neither name may be left behind.
  EXPECT_FALSE(fs::exists(dir / "data/.broken.bin.part"));

  auto missing = fetch("data/none", "");
  ASSERT_FALSE(missing);
  // Only the code is checked; CodeOf has to find it beneath whatever text the fetch wrapped around
  // it.
  EXPECT_EQ(CodeOf(missing.error()), grpc::StatusCode::NOT_FOUND);
}

}  // namespace
}  // namespace orvane::sync
