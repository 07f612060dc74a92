// The sync channel over TLS against the demo world's sync service on
// 127.0.0.1, with certificates made by the openssl program for this build.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_server.hpp"

namespace orvane::sync {
namespace {

using namespace std::chrono_literals;

const std::string kTlsDir = ORVANE_TEST_TLS_DIR;
const std::string kSample = ORVANE_SOURCE_DIR "/tools/devworld/sample";

std::unique_ptr<devworld::SyncServer> startTls() {
  auto server = devworld::SyncServer::Start({.root = kSample,
                                             .port = 0,
                                             .tlsCert = kTlsDir + "/service/server.pem",
                                             .tlsKey = kTlsDir + "/service/server-key.pem"});
  EXPECT_TRUE(server) << server.error().Message();
  return server ? std::move(*server) : nullptr;
}

// Waits for the channel (the handshake included) up to the call's bound.
Result<pb::ModpackList> list(TSyncClient& client) {
  return client.ListModpacks(Context::Background().WithTimeout(20s), {}, {FailFast{false}});
}

TEST(SyncTls, PinnedClientTalksToTheService) {
  auto server = startTls();
  ASSERT_TRUE(server);
  const std::string ca = orvane::test::ReadFile(kTlsDir + "/service/ca.pem");
  // The certificate names both the address and localhost.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto client =
        OpenTSyncClient(host + ":" + std::to_string(server->Port()), {.tls = true, .caPem = ca});
    ASSERT_TRUE(client) << client.error().Message();
    auto listed = list(**client);
    ASSERT_TRUE(listed) << listed.error().Message();
    EXPECT_EQ(listed->modpacks_size(), 5);

    // A whole file streams over the same channel.
    auto manifest = (*client)->GetManifest(Context::Background(), listed->modpacks(0).modpack());
    ASSERT_TRUE(manifest) << manifest.error().Message();
    ASSERT_GT(manifest->files_size(), 0);
    const auto& file = manifest->files(0).file();
    auto stream = (*client)->DownloadFile(Context::Background(), file);
    ASSERT_TRUE(stream) << stream.error().Message();
    std::size_t bytes = 0;
    for (;;) {
      auto chunk = (*stream)->Recv();
      ASSERT_TRUE(chunk) << chunk.error().Message();
      if (!*chunk) break;
      bytes += (*chunk)->buff().size();
    }
    EXPECT_EQ(bytes, file.size());
  }
}

// A service that cannot prove itself with the trusted authority is refused
// before anything is asked of it, and the error says why.
TEST(SyncTls, RefusedWhenTheServiceIsNotTrusted) {
  auto server = startTls();
  ASSERT_TRUE(server);
  const std::string target = "127.0.0.1:" + std::to_string(server->Port());
  const struct {
    const char* name;
    ChannelOptions options;
    const char* says;
    const char* orSays = nullptr;
  } cases[] = {
      {"pinned to another authority",
       {.tls = true, .caPem = orvane::test::ReadFile(kTlsDir + "/other/ca.pem")},
       "desc = sync service: TLS handshake failed: SSL_ERROR_SSL: "},
      {"the system's roots",
       {.tls = true},
       "desc = sync service: TLS handshake failed: SSL_ERROR_SSL: "},
      // gRPC's POSIX and Windows transports word the closed connection apart.
      {"plaintext client", {.tls = false}, "Socket closed", "End of TCP stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = OpenTSyncClient(target, c.options);
    ASSERT_TRUE(client) << client.error().Message();
    auto says = [&](const std::string& message) {
      return message.find(c.says) != std::string::npos ||
             (c.orSays != nullptr && message.find(c.orSays) != std::string::npos);
    };
    auto listed = (*client)->ListModpacks(Context::Background().WithTimeout(5s), {}, {FailFast{}});
    // Fail-fast calls fail at once; ask again while the channel is still connecting.
    for (int i = 0; i < 50 && !listed && !says(listed.error().Message()); ++i) {
      std::this_thread::sleep_for(100ms);
      listed = (*client)->ListModpacks(Context::Background().WithTimeout(5s), {}, {FailFast{}});
    }
    ASSERT_FALSE(listed);
    EXPECT_EQ(CodeOf(listed.error()), grpc::StatusCode::UNAVAILABLE) << listed.error().Message();
    EXPECT_TRUE(says(listed.error().Message())) << listed.error().Message();
  }
}

}  // namespace
}  // namespace orvane::sync
