// The demo world's sync service through the launcher's own client.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/temp_dir.hpp"
#include "sync/catalogue.hpp"
#include "sync/grpc_client.hpp"
#include "sync/message_text.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_server.hpp"
#include "sync/version.hpp"

namespace orvane::devworld {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFile;

const std::string kSample = ORVANE_SOURCE_DIR "/tools/devworld/sample";

// The digest as 20 raw bytes, not as hex text, which is the form the manifest's sha1 field is
// compared in. The length goes into the string explicitly because a digest may contain zero bytes.
std::string sha1(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha1(), nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

// Members are destroyed in reverse order, so this client reference is dropped before the server
// goes.
struct Running {
  std::unique_ptr<SyncServer> server;
  std::shared_ptr<sync::TSyncClient> client;
};

// Port 0 lets the system pick a free port, so tests can run side by side; the client learns the
// real one through Target(). A small chunkSize makes even a short file arrive in several pieces.
Running start(const std::string& root, std::size_t chunkSize = 64 * 1024) {
  auto server = SyncServer::Start({.root = root, .port = 0, .chunkSize = chunkSize});
  EXPECT_TRUE(server) << server.error().Message();
  auto client = sync::OpenTSyncClient((*server)->Target());
  return {std::move(*server), *client};
}

// Downloads a file and returns its bytes and the number of chunks.
Result<std::pair<std::string, int>> download(sync::TSyncClient& client, const pb::FileID& file) {
  auto stream = client.DownloadFile(Context::Background(), file);
  if (!stream) return Fail(stream.error());
  std::pair<std::string, int> got;
  // The bound on rounds turns a stream that never ends into a failed test.
  for (int i = 0; i < 100000; ++i) {
    auto next = (*stream)->Recv();
    if (!next) return Fail(next.error());
    // Recv has three outcomes: an error, handled above, an empty value at the regular end of the
    // stream, and a chunk. Only the last is counted.
    if (!*next) return got;
    got.first += (*next)->buff();
    ++got.second;
  }
  return Fail("stream does not end");
}

// Goes through the client's calls against one running server: the list, a manifest with the
// download of each file in it, the players and the update calls. Modpacks are checked by position,
// so their order in the list is part of what is tested.
TEST(DevworldSync, ServesTheSampleFolder) {
  auto world = start(kSample);
  const auto ctx = Context::Background();
  auto list = world.client->ListModpacks(ctx, {}, {sync::FailFast{}});
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->modpacks_size(), 5);
  const auto& vanilla = list->modpacks(0);
  EXPECT_EQ(vanilla.modpack().id(), "vanilla-plains");
  EXPECT_EQ(vanilla.launcher(), pb::ModpackMeta::Vanilla);
  EXPECT_EQ(sync::VerString(vanilla.minecraft_version()), "1.20.1");
  EXPECT_FALSE(vanilla.has_loader_version());
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix check.
  EXPECT_EQ(vanilla.icon().rfind("data:image/svg+xml;base64,", 0), 0u);
  const auto& fabric = list->modpacks(1);
  EXPECT_EQ(fabric.launcher(), pb::ModpackMeta::Fabric);
  EXPECT_EQ(sync::VerString(fabric.loader_version()), "0.15.11");
  EXPECT_EQ(sync::VerString(fabric.minecraft_version()), "1.20.1");
  EXPECT_FALSE(fabric.hidden());
  EXPECT_TRUE(list->modpacks(2).hidden());
  EXPECT_EQ(list->modpacks(2).launcher(), pb::ModpackMeta::Fabric);  // written as 2
  // The Forge pack on the older game, the NeoForge one on the newer.
  const auto& forge = list->modpacks(3);
  EXPECT_EQ(forge.launcher(), pb::ModpackMeta::Forge);
  EXPECT_EQ(sync::VerString(forge.minecraft_version()), "1.20.1");
  EXPECT_EQ(sync::VerString(forge.loader_version()), "47.3.0");
  const auto& neoforge = list->modpacks(4);
  EXPECT_EQ(neoforge.launcher(), pb::ModpackMeta::NeoForge);
  EXPECT_EQ(sync::VerString(neoforge.minecraft_version()), "1.21.1");
  EXPECT_EQ(sync::VerString(neoforge.loader_version()), "21.1.77");
  // The modpacks name the demo world's game server; one that names none sends nothing.
  EXPECT_EQ(vanilla.server_address(), "127.0.0.1:25565");
  EXPECT_EQ(fabric.server_address(), "127.0.0.1:25565");
  EXPECT_EQ(list->modpacks(2).server_address(), "");

  pb::ModpackID id;
  id.set_id("fabric-meadow");
  auto manifest = world.client->GetManifest(ctx, id);
  ASSERT_TRUE(manifest) << manifest.error().Message();
  EXPECT_EQ(manifest->modpack().name(), "Fabric Meadow");
  std::vector<std::string> listed;
  for (const auto& f : manifest->files()) {
    listed.push_back(f.file().uri() + " " + sync::String(f.kind()));
    EXPECT_EQ(f.file().modpack(), "fabric-meadow");
    // Size and hash come from the manifest and the bytes from the download, so this shows that the
    // two calls agree about the same file.
    auto got = download(*world.client, f.file());
    ASSERT_TRUE(got) << got.error().Message();
    EXPECT_EQ(got->first.size(), f.file().size());
    EXPECT_EQ(sha1(got->first), f.file().sha1()) << f.file().uri();
  }
  // The comparison fixes the order as well as the content. The _CLIENT_ marker is still part of
  // the uri here; the server does not strip it.
  EXPECT_EQ(listed,
            (std::vector<std::string>{
                "config/meadow-hello.json Config", "config/options._CLIENT_.txt Config",
                "mods/meadow-hello-1.0.0.jar Mod", "mods/meadow-paths-0.2.0._CLIENT_.jar Mod"}));

  id.set_id("vanilla-plains");
  auto players = world.client->ListPlayers(ctx, id);
  ASSERT_TRUE(players);
  EXPECT_TRUE(players->online());
  EXPECT_EQ(players->players_size(), 2);

  auto update = world.client->HasUpdate(ctx, {});
  ASSERT_TRUE(update);
  EXPECT_FALSE(update->has_update());
  // Opening the stream succeeds although there is no update to send: the refusal is the stream's
  // status, which shows up at the first Recv.
  auto patch = world.client->GetUpdate(ctx, {});
  ASSERT_TRUE(patch);
  auto none = (*patch)->Recv();
  ASSERT_FALSE(none);
  EXPECT_EQ(sync::CodeOf(none.error()), grpc::StatusCode::FAILED_PRECONDITION);
}

// Builds a small world of its own, so that the file kinds, the chunk count and the refusals can be
// checked against known content.
TEST(DevworldSync, ManifestAndChunksFollowTheFolder) {
  TempDir root;
  WriteFile(root / "modpacks.json",
            R"({"modpacks": [{"id": "p", "launcher": 1, "modpackVersion": "2.0.1"}]})");
  std::string big(1000, '\0');
  // Since 31 is odd, the pattern runs through all 256 byte values before it repeats, zero and
  // newline among them. Neighbouring chunks of 64 also differ: the first starts with byte 0, the
  // second with 64 * 31 = 1984, which is 192 modulo 256. Chunks that were swapped or cut at a zero
  // byte would therefore fail the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  WriteFile(root / "p/files/mods/big.jar", big);
  WriteFile(root / "p/files/config/sub/c._CLIENT_.toml", "c");
  // The folder name merely begins with "mods", so the file has to come out as Misc: the kind
  // depends on the whole folder name, not on a prefix.
  WriteFile(root / "p/files/modsx/odd", "o");
  auto world = start(root.Path().string(), 64);

  pb::ModpackID id;
  id.set_id("p");
  auto manifest = world.client->GetManifest(Context::Background(), id);
  ASSERT_TRUE(manifest) << manifest.error().Message();
  EXPECT_EQ(manifest->modpack().launcher(), pb::ModpackMeta::Forge);
  std::vector<std::string> listed;
  for (const auto& f : manifest->files())
    listed.push_back(f.file().uri() + " " + sync::String(f.kind()));
  EXPECT_EQ(listed, (std::vector<std::string>{"config/sub/c._CLIENT_.toml Config",
                                              "mods/big.jar Mod", "modsx/odd Misc"}));

  // Index 1 is mods/big.jar, by the order checked just above.
  auto got = download(*world.client, manifest->files(1).file());
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->first, big);
  // Fifteen full chunks carry 960 bytes and the sixteenth the remaining 40.
  EXPECT_EQ(got->second, 16);  // 1000 bytes in chunks of 64

  // Only what the manifest lists is served.
  for (auto [modpack, uri] :
       std::vector<std::pair<std::string, std::string>>{{"p", "../modpacks.json"},
                                                        {"p", "mods"},
                                                        {"p", "mods/missing.jar"},
                                                        {"q", "mods/big.jar"},
                                                        {"p", "/etc/passwd"}}) {
    // The cases are a path that climbs out of the folder, a folder instead of a file, a missing
    // file, an existing file asked for under an unknown modpack, and an absolute path. Each has to
    // give the same NOT_FOUND, whether it comes from opening the stream or from reading it, as
    // download passes on both.
    pb::FileID file;
    file.set_modpack(modpack);
    file.set_uri(uri);
    auto refused = download(*world.client, file);
    ASSERT_FALSE(refused) << uri;
    EXPECT_EQ(sync::CodeOf(refused.error()), grpc::StatusCode::NOT_FOUND) << uri;
  }
}

// A catalogue with a mistake must stop the server from starting, with a message that points to the
// mistake. The expected texts are fragments, searched for within the full message. In the players
// case, [1] is the index of the 7, counted from zero.
TEST(DevworldSync, RefusesABadCatalogue) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"modpacks": [{"id": "p", "launcher": "forge"}]})", "invalid minecraft launcher: forge"},
      {R"({"modpacks": [{"id": "p", "minecraftVersion": "1.20"}]})", "unexpected EOF"},
      {R"({"modpacks": [{"id": "../p"}]})", "invalid modpack id"},
      {R"({"modpacks": [{"id": "p"}, {"id": "p"}]})", "listed twice"},
      {R"({"modpacks": [{"name": "no id"}]})", "\"id\""},
      {R"({"modpacks": [{"id": "p", "players": ["a", 7]}]})", "\"players\": [1]"},
      {R"({"modpacks": [{"id": "p", "hidden": "yes"}]})", "\"hidden\""},
      {R"({"packs": []})", "no \"modpacks\" list"},
      {"not json", "not a JSON object"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so each case gets a fresh folder and no earlier catalogue is left
    // in it.
    TempDir root;
    WriteFile(root / "modpacks.json", c.json);
    auto server = SyncServer::Start({.root = root.Path(), .port = 0});
    ASSERT_FALSE(server) << c.json;
    EXPECT_NE(server.error().Message().find(c.message), std::string::npos)
        << server.error().Message();
  }
  // A folder without modpacks.json is refused as well.
  TempDir empty;
  EXPECT_FALSE(SyncServer::Start({.root = empty.Path(), .port = 0}));
}

// On Linux, gRPC lets several servers share one port through SO_REUSEPORT unless that is turned
// off, and a client could then reach either of them. The second start has to fail while the first
// server is still alive.
TEST(DevworldSync, OneServerPerPort) {
  auto first = SyncServer::Start({.root = kSample, .port = 0});
  ASSERT_TRUE(first);
  auto second = SyncServer::Start({.root = kSample, .port = (*first)->Port()});
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace orvane::devworld
