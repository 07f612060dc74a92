// The update's bounds against a real gRPC service on 127.0.0.1 that stops
// sending part-way through the patch (or never answers) and waits to be
// cancelled: the client's stall limit and call deadline end it.
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "patch_tools.hpp"
#include "support/fake_sync.hpp"
#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/rpc_status.hpp"
#include "sync/update/bspatch.hpp"
#include "sync/update/self_update.hpp"

namespace orvane::sync::update {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::TempDir;
using orvane::test::WriteFile;
using namespace std::chrono_literals;
using namespace test;

// Offers one update and streams its patch: the first `sendBytes` bytes in
// chunks `gap` apart, then, unless everything was sent, nothing until the
// call is cancelled (at most a minute).
class StallingService final : public pb::TSync::Service {
 public:
  std::string patch, sha256;
  std::size_t sendBytes = 0;
  std::size_t chunk = 512;
  std::chrono::milliseconds gap{0};
  bool silentAnswer = false;  // HasUpdate waits until the call is cancelled
  std::atomic<int> cancelled{0};

  grpc::Status HasUpdate(grpc::ServerContext* ctx, const pb::HasUpdateRequest*,
                         pb::HasUpdateResponse* out) override {
    if (silentAnswer) {
      for (int i = 0; i < 6000 && !ctx->IsCancelled(); ++i) std::this_thread::sleep_for(10ms);
      return grpc::Status::CANCELLED;
    }
    out->set_has_update(true);
    out->mutable_last_version()->set_minor(1);
    out->mutable_last_version()->set_patch(87);
    out->set_last_sha256(sha256);
    return grpc::Status::OK;
  }

  grpc::Status GetUpdate(grpc::ServerContext* ctx, const pb::GetUpdateRequest*,
                         grpc::ServerWriter<pb::FileData>* out) override {
    const std::size_t end = std::min(sendBytes, patch.size());
    for (std::size_t at = 0; at < end; at += chunk) {
      if (at > 0) std::this_thread::sleep_for(gap);
      pb::FileData d;
      d.set_buff(patch.substr(at, std::min(chunk, end - at)));
      if (!out->Write(d)) return grpc::Status::CANCELLED;
    }
    if (end == patch.size()) return grpc::Status::OK;
    for (int i = 0; i < 6000 && !ctx->IsCancelled(); ++i) std::this_thread::sleep_for(10ms);
    if (ctx->IsCancelled()) ++cancelled;
    return grpc::Status::CANCELLED;
  }
};

struct Served {
  std::unique_ptr<grpc::Server> server;
  std::shared_ptr<TSyncClient> client;

  Served(StallingService& service, std::chrono::milliseconds limit) {
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    server = builder.BuildAndStart();
    if (!server || port == 0) throw std::runtime_error("test server did not start");
    client = *OpenTSyncClient("127.0.0.1:" + std::to_string(port),
                              {.callTimeout = limit, .stallLimit = limit});
    // The update calls fail fast: connect first (the answer itself does not
    // matter; each try is bounded by the short call deadline).
    for (int i = 0; i < 200; ++i) {
      auto listed = client->ListModpacks(Context::Background(), {}, {FailFast{false}});
      if (listed || CodeOf(listed.error()) == grpc::StatusCode::UNIMPLEMENTED) break;
    }
  }
  ~Served() {
    server->Shutdown(std::chrono::system_clock::now() + 2s);
    server->Wait();
  }
};

std::string randomBytes(std::mt19937& rng, std::size_t n) {
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// An old file and a newer one with fresh bytes inserted, so the patch ends in
// a sizeable extra block.
struct Pair {
  std::string oldData, newData, patch;
  std::int64_t blocksEnd = 0;  // where the extra block begins
};

Pair makePair(const fs::path& scratch) {
  std::mt19937 rng(86);
  Pair p;
  p.oldData = randomBytes(rng, 32 * 1024);
  p.newData =
      p.oldData.substr(0, 16 * 1024) + randomBytes(rng, 8 * 1024) + p.oldData.substr(16 * 1024);
  p.patch = Bsdiff(p.oldData, p.newData, scratch);
  const auto* h = reinterpret_cast<const std::uint8_t*>(p.patch.data());
  p.blocksEnd = 32 + DecodeOffset(h + 8) + DecodeOffset(h + 16);
  return p;
}

UpdateSettings settingsFor(const fs::path& exe) {
  UpdateSettings s;
  s.version = "0.1.86";
  s.buildType = "production";
  s.platform = "linux";
  s.executable = exe;
  s.publicKey = "";
  s.allowUnsigned = true;
  return s;
}

TEST(UpdateStall, SilentServiceEndsTheUpdateWithAClearError) {
  TempDir scratch;
  const Pair pair = makePair(scratch.Path());
  ASSERT_LT(pair.blocksEnd + 200, static_cast<std::int64_t>(pair.patch.size()));

  const struct {
    const char* where;
    std::size_t sent;
  } cases[] = {
      {"before the first byte", 0},
      {"inside the header", 10},
      {"inside the extra block", pair.patch.size() - 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    StallingService service;
    service.patch = pair.patch;
    service.sha256 = Sha256(pair.newData);
    service.sendBytes = c.sent;
    Served served(service, 300ms);
    TempDir dir;
    const fs::path exe = dir / "orvane";
    WriteFile(exe, pair.oldData);

    auto updated =
        SelfUpdate(Context::Background().WithTimeout(120s), served.client.get(), settingsFor(exe));
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().Message(),
              "unable to self update: unable to read tsync response the sync service sent "
              "nothing for 300ms");
    EXPECT_TRUE(updated.error().Is<StreamStalled>());
    // The call was ended, and the executable is as it was with nothing beside it.
    for (int i = 0; i < 3000 && service.cancelled == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(service.cancelled, 1);
    EXPECT_EQ(ReadFile(exe), pair.oldData);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

TEST(UpdateStall, ServiceThatNeverAnswersTheQuestionEndsTheUpdate) {
  StallingService service;
  service.silentAnswer = true;
  Served served(service, 300ms);
  TempDir dir;
  const fs::path exe = dir / "orvane";
  WriteFile(exe, "old");

  auto updated =
      SelfUpdate(Context::Background().WithTimeout(120s), served.client.get(), settingsFor(exe));
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().Message(),
            "unable to check update: rpc error: code = DeadlineExceeded desc = the sync service "
            "did not answer within 300ms");
  EXPECT_EQ(ReadFile(exe), "old");
}

// The limit is on silence, not on the whole transfer: a slow service that
// keeps sending finishes even though it takes longer than the limit.
TEST(UpdateStall, SlowButSteadyStreamFinishes) {
  TempDir scratch;
  const Pair pair = makePair(scratch.Path());
  StallingService service;
  service.patch = pair.patch;
  service.sha256 = Sha256(pair.newData);
  service.sendBytes = pair.patch.size();
  service.chunk = pair.patch.size() / 25 + 1;
  service.gap = 100ms;
  Served served(service, 1500ms);
  TempDir dir;
  const fs::path exe = dir / "orvane";
  WriteFile(exe, pair.oldData);

  auto updated =
      SelfUpdate(Context::Background().WithTimeout(120s), served.client.get(), settingsFor(exe));
  ASSERT_TRUE(updated) << updated.error().Message();
  EXPECT_TRUE(*updated);
  EXPECT_EQ(ReadFile(exe), pair.newData);
}

// Only time spent waiting for the service counts: a consumer that takes longer
// than the limit between receives (a slow disk, a busy machine) is no stall.
TEST(UpdateStall, SlowConsumerIsNoStall) {
  const Context call = Context::Background().WithCancel();
  StallGuard guarded(
      call, std::make_unique<orvane::test::FakeStream>(std::vector<std::string>{"a", "b", "c"}),
      50ms);
  std::string got;
  for (;;) {
    auto chunk = guarded.Recv();
    ASSERT_TRUE(chunk) << chunk.error().Message();
    if (!*chunk) break;
    got += (*chunk)->buff();
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(got, "abc");
  EXPECT_FALSE(call.Done());
}

}  // namespace
}  // namespace orvane::sync::update
