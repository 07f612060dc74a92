// Every sync-service call has a bound: a unary call ends at its deadline and a
// stream once the service has sent nothing for the stall limit, so a service
// that takes a call and goes silent cannot hold a preparation.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/scheduler.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_file_info.hpp"
#include "sync/sync_server.hpp"
#include "test_server.hpp"

namespace orvane::sync {
namespace {

using namespace std::chrono_literals;

const std::string kSample = ORVANE_SOURCE_DIR "/tools/devworld/sample";

// Takes every unary call and answers none until it is cancelled (at most a minute).
class SilentService final : public pb::TSync::Service {
 public:
  grpc::Status ListModpacks(grpc::ServerContext* ctx, const pb::ModpackFilters*,
                            pb::ModpackList*) override {
    return hold(ctx);
  }
  grpc::Status GetManifest(grpc::ServerContext* ctx, const pb::ModpackID*, pb::Manifest*) override {
    return hold(ctx);
  }
  grpc::Status ListPlayers(grpc::ServerContext* ctx, const pb::ModpackID*,
                           pb::ListPlayersResponse*) override {
    return hold(ctx);
  }

 private:
  static grpc::Status hold(grpc::ServerContext* ctx) {
    for (int i = 0; i < 6000 && !ctx->IsCancelled(); ++i) std::this_thread::sleep_for(10ms);
    return grpc::Status::CANCELLED;
  }
};

TEST(SyncBounds, UnaryCallsEndAtTheirDeadline) {
  SilentService service;
  test::TestServer server(&service);
  auto client = OpenTSyncClient(server.Target(), {.callTimeout = 300ms});
  ASSERT_TRUE(client);
  const std::string silent =
      "rpc error: code = DeadlineExceeded desc = the sync service did not answer within 300ms";
  const auto bg = Context::Background();
  const struct {
    const char* name;
    std::function<Result<>()> call;
  } calls[] = {
      {"ListModpacks",
       [&]() -> Result<> {
         auto r = (*client)->ListModpacks(bg, {}, {FailFast{false}});
         if (!r) return Fail(r.error());
         return {};
       }},
      {"GetManifest",
       [&]() -> Result<> {
         auto r = (*client)->GetManifest(bg, {});
         if (!r) return Fail(r.error());
         return {};
       }},
      {"ListPlayers",
       [&]() -> Result<> {
         auto r = (*client)->ListPlayers(bg, {});
         if (!r) return Fail(r.error());
         return {};
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    auto done = c.call();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().Message(), silent);
    EXPECT_EQ(CodeOf(done.error()), grpc::StatusCode::DEADLINE_EXCEEDED);
  }

  // A caller whose own deadline comes first gets its own end.
  auto sooner = (*client)->GetManifest(bg.WithTimeout(50ms), {});
  ASSERT_FALSE(sooner);
  EXPECT_TRUE(sooner.error().Is<DeadlineExceeded>()) << sooner.error().Message();
}

// The demo world holds every mod's stream half-way: the downloads end with
// the stall, and once the service sends again a second run fetches them.
TEST(SyncBounds, HeldStreamsEndTheDownloadsAndARetryWorks) {
  auto plan = std::make_shared<devworld::FaultPlan>();
  auto server = devworld::SyncServer::Start({.root = kSample, .port = 0, .faults = plan});
  ASSERT_TRUE(server) << server.error().Message();
  auto client = OpenTSyncClient((*server)->Target(), {.stallLimit = 300ms});
  ASSERT_TRUE(client);
  const auto ctx = Context::Background().WithTimeout(2min);
  pb::ModpackID id;
  id.set_id("fabric-meadow");
  auto manifest = (*client)->GetManifest(ctx, id);
  ASSERT_TRUE(manifest) << manifest.error().Message();

  orvane::test::TempDir dir;
  auto downloadAll = [&] {
    net::DownloadScheduler scheduler(ctx, dir.Path().string());
    for (const auto& file : manifest->files()) {
      auto info = Info(file.file(), *client);
      EXPECT_TRUE(info && scheduler.Prepare(*info));
    }
    return scheduler.DownloadAll(4);
  };

  plan->Sync("mods/", devworld::SyncFault::Hold);
  orvane::test::LogCapture logs;
  auto held = downloadAll();
  ASSERT_FALSE(held);
  EXPECT_GT(plan->Injected(), 0);
  EXPECT_TRUE(logs.Contains("unable to read tsync response tsync://mods/"));
  EXPECT_TRUE(logs.Contains("the sync service sent nothing for 300ms")) << logs.All();

  plan->Clear();
  auto retried = downloadAll();
  ASSERT_TRUE(retried) << retried.error().Message();
  for (const auto& file : manifest->files()) {
    EXPECT_EQ(std::filesystem::file_size(dir / StripClientMarker(file.file().uri())),
              file.file().size());
  }
}

}  // namespace
}  // namespace orvane::sync
