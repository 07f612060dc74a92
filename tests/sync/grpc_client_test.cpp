/*
 * Checks how the client from OpenTSyncClient reports a closed port, a service that comes up late,
 * the end of a stream and an ended context. Tests that need a service script its answers, start a
 * TestServer on it in the same process and then connect; the recovery test connects first, while
 * the port is still closed. Failures are told apart by the code from CodeOf and, for ended
 * contexts, also by error type.
 */
#include "sync/grpc_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sync/rpc_status.hpp"
#include "test_server.hpp"

namespace orvane::sync {
namespace {

using namespace std::chrono_literals;

// Opening succeeds even when nothing listens at the target, which the closed-port tests rely on;
// whether the service can be reached shows only in the first call.
std::shared_ptr<TSyncClient> connect(const std::string& target) {
  auto client = OpenTSyncClient(target);
  EXPECT_TRUE(client) << client.error().Message();
  return *client;
}

// Sets hidden because false is what an unset bool reads as; seeing true proves the value came over
// the wire.
pb::ModpackList oneModpack() {
  pb::ModpackList list;
  auto* m = list.add_modpacks();
  m->mutable_modpack()->set_id("m");
  m->set_hidden(true);
  return list;
}

pb::FileID uri(const std::string& u) {
  pb::FileID f;
  f.set_uri(u);
  return f;
}

TEST(GrpcClient, FailFastListAgainstAClosedPortIsUnavailable) {
  auto client = connect("127.0.0.1:" + std::to_string(test::ClosedPort()));
  // With half a minute to spare, only failing fast gives Unavailable.
  const auto ctx = Context::Background().WithTimeout(30s);
  auto list = client->ListModpacks(ctx, {}, {FailFast{}});
  ASSERT_FALSE(list);
  EXPECT_EQ(CodeOf(list.error()), grpc::StatusCode::UNAVAILABLE) << list.error().Message();
  // Only the prefix is fixed, since the text after "desc = " comes from gRPC and may vary.
  EXPECT_EQ(list.error().Message().rfind("rpc error: code = Unavailable desc = ", 0), 0u);

  // Waiting for the channel instead runs into the deadline.
  auto waited =
      client->ListModpacks(Context::Background().WithTimeout(300ms), {}, {FailFast{false}});
  ASSERT_FALSE(waited);
  EXPECT_EQ(CodeOf(waited.error()), grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_TRUE(waited.error().Is<DeadlineExceeded>());
}

TEST(GrpcClient, ChannelCreatedWhileTheServiceIsDownRecovers) {
  const int port = test::ClosedPort();
  auto client = connect("127.0.0.1:" + std::to_string(port));
  // The service stays down for a while: the player opens the selector a few
  // times and each attempt fails at once.
  for (int i = 0; i < 40; ++i) {
    auto list = client->ListModpacks(Context::Background(), {}, {FailFast{}});
    ASSERT_FALSE(list);
    EXPECT_EQ(CodeOf(list.error()), grpc::StatusCode::UNAVAILABLE);
    // Forty rounds of 250 ms keep the port closed for about ten seconds. gRPC's default reconnect
    // delay starts at one second and grows by 1.6 each time, so by then it would exceed the two
    // seconds allowed below.
    std::this_thread::sleep_for(250ms);
  }

  test::ScriptedService service;
  service.modpacks = oneModpack();
  // Takes the same port, so the channel opened earlier has to recover; a new client would prove
  // nothing about it.
  test::TestServer server(&service, port);
  // The next opening, two seconds after the service is back, must succeed.
  std::this_thread::sleep_for(2s);
  auto list = client->ListModpacks(Context::Background(), {}, {FailFast{}});
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->modpacks_size(), 1);
  EXPECT_TRUE(list->modpacks(0).hidden());
}

TEST(GrpcClient, StreamsEndDistinctlyFromErrors) {
  test::ScriptedService service;
  // The empty chunk in the middle must be passed on and not taken for the end, hence three chunks
  // for four bytes.
  service.files["ok"] = {{"ab", "", "cd"}};
  service.files["empty"] = {};
  service.files["broken"] = {{"x"}, grpc::Status(grpc::StatusCode::DATA_LOSS, "lost")};
  test::TestServer server(&service);
  auto client = connect(server.Target());

  auto ok = client->DownloadFile(Context::Background(), uri("ok"));
  ASSERT_TRUE(ok);
  std::string body;
  int chunks = 0;
  for (;;) {
    auto next = (*ok)->Recv();
    ASSERT_TRUE(next) << next.error().Message();
    if (!*next) break;
    body += (*next)->buff();
    ++chunks;
    // Fails the test if the stream keeps sending, instead of looping for ever.
    ASSERT_LT(chunks, 10);
  }
  EXPECT_EQ(body, "abcd");
  EXPECT_EQ(chunks, 3);
  auto again = (*ok)->Recv();  // the end stays the end
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);

  auto empty = client->DownloadFile(Context::Background(), uri("empty"));
  ASSERT_TRUE(empty);
  auto first = (*empty)->Recv();
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);

  auto broken = client->DownloadFile(Context::Background(), uri("broken"));
  ASSERT_TRUE(broken);
  // The chunk sent before the failure is still delivered; the error comes with the next Recv.
  EXPECT_TRUE((*broken)->Recv());
  auto failed = (*broken)->Recv();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "rpc error: code = DataLoss desc = lost");
  EXPECT_FALSE((*broken)->Recv());  // and the error stays

  auto missing = client->DownloadFile(Context::Background(), uri("nope"));
  // Opening the stream and reading its header both succeed for an unknown file; NOT_FOUND comes
  // only with Recv.
  ASSERT_TRUE(missing);
  auto header = (*missing)->Header();
  ASSERT_TRUE(header);
  auto notFound = (*missing)->Recv();
  ASSERT_FALSE(notFound);
  EXPECT_EQ(CodeOf(notFound.error()), grpc::StatusCode::NOT_FOUND);
}

TEST(GrpcClient, ContextEndsTheCall) {
  test::ScriptedService service;
  service.files["hang"] = {{"first"}, grpc::Status::OK, true};
  test::TestServer server(&service);
  auto client = connect(server.Target());

  const auto ctx = Context::Background().WithCancel();
  auto stream = client->DownloadFile(ctx, uri("hang"));
  ASSERT_TRUE(stream);
  auto first = (*stream)->Recv();
  // Waiting for the first chunk makes sure the call is running on the server before it is
  // cancelled, so it counts in the total at the end.
  ASSERT_TRUE(first && *first);
  ctx.Cancel();
  auto canceled = (*stream)->Recv();
  ASSERT_FALSE(canceled);
  EXPECT_EQ(CodeOf(canceled.error()), grpc::StatusCode::CANCELLED);
  EXPECT_TRUE(canceled.error().Is<Canceled>());
  EXPECT_EQ(canceled.error().Message(), "rpc error: code = Canceled desc = context canceled");

  auto timed = client->DownloadFile(Context::Background().WithTimeout(500ms), uri("hang"));
  ASSERT_TRUE(timed);
  ASSERT_TRUE((*timed)->Recv());
  auto late = (*timed)->Recv();
  ASSERT_FALSE(late);
  EXPECT_EQ(CodeOf(late.error()), grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_TRUE(late.error().Is<DeadlineExceeded>());

  // A context that has already ended makes no call at all.
  auto refused = client->ListModpacks(ctx, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(CodeOf(refused.error()), grpc::StatusCode::CANCELLED);

  // A stream dropped half-way ends its call on the server.
  {
    auto dropped = client->DownloadFile(Context::Background(), uri("hang"));
    ASSERT_TRUE(dropped);
    ASSERT_TRUE((*dropped)->Recv());
  }
  // The server notices a cancelled call a little later, so this waits up to ten seconds (500 times
  // 20 ms). The three are the cancelled, the timed-out and the dropped download.
  for (int i = 0; i < 500 && service.cancelledCalls < 3; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(service.cancelledCalls, 3);
}

TEST(GrpcClient, RefusesAnEmptyAddress) {
  EXPECT_FALSE(OpenTSyncClient(std::string()));
}

}  // namespace
}  // namespace orvane::sync
