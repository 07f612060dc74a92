// The flow's game services as the application wires them: what each posts.
#include "app/game_services.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "flow/flow_fixture.hpp"
#include "game/meta/game_root.hpp"
#include "support/eventually.hpp"
#include "support/fake_sync.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

// Runs the services that WireGameServices installs against a fake sync service and checks the
// signals they post. Each test sets the fake's answer, starts a service on a thread in tasks and
// reads its posts one at a time through next(). The services share ctx and one signal channel, so
// a test sees their posts in the order they were queued. TearDown cancels ctx before it joins the
// threads, because a service that is still polling would otherwise hold up the join.
class GameServices : public ::testing::Test {
 protected:
  void SetUp() override {
    world.services.cacheDir = cache.Path() / "OrvaneLauncher";
    game::GameSettings settings;
    // Paces the status fetches and also the retries for an unreachable list; it is short so that
    // several rounds fit well inside the 60 s that next() waits.
    settings.statusInterval = 100ms;
    // Two pauses mean three tries: the first call and one after each pause. The list test counts
    // on this.
    settings.listRetryPauses = {1ms, 1ms};
    settings.meta.manifestBase = "http://127.0.0.1:1";  // nothing to resolve here
    settings.meta.appFolder = meta::test::kAppFolder;
    WireGameServices(world.services, sync, settings);
  }
  void TearDown() override {
    ctx.Cancel();
    for (auto& t : tasks) t.join();
  }

  // Waits up to 60 s for a signal. On a timeout it records the failure and returns Ready, which no
  // test here expects, so the caller's own checks or loops end too instead of waiting on.
  flow::Signal next() {
    auto s = signals.Recv(Context::Background().WithTimeout(60s).StopToken());
    if (!s) {
      ADD_FAILURE() << "no signal";
      return flow::Ready{};
    }
    return *s;
  }

  meta::test::ScopedCacheDir cache;
  // Before the services: their tasks post here until the group joins them.
  flow::SignalChannel signals;
  flow::testing::FlowWorld world;
  std::shared_ptr<orvane::test::FakeSync> sync = std::make_shared<orvane::test::FakeSync>();
  Context ctx = Context::Background().WithCancel();
  // Counts the list tasks that have returned, which is how a test tells that a retry loop has
  // ended and not merely gone quiet.
  std::atomic<int> tasksEnded{0};
  // The last member is destroyed first, so no thread outlives the channel, the world or the
  // context it refers to.
  std::vector<std::jthread> tasks;
};

TEST_F(GameServices, SelectionFetchesTheStatusAtOnceAndThenAtEveryInterval) {
  // Atomic because the fake is called on the services' threads.
  std::atomic<int> calls{0};
  sync->players = [&](const pb::ModpackID& id) -> Result<pb::ListPlayersResponse> {
    EXPECT_EQ(id.id(), "forge-pack");
    pb::ListPlayersResponse r;
    r.set_online(true);
    // Only the first answer has no names, so the first two statuses differ and their order can be
    // checked.
    if (++calls > 1) r.add_players("Alex");
    return r;
  };
  game::Server server;
  server.Current =
      // A kind this launcher does not have: its preparation fails at once.
      game::ServerInfo{
          {.Id = "forge-pack", .Kind = static_cast<loader::LoaderKind>(7)}, {}, {}, {}};
  tasks.emplace_back([&] {
    world.services.fullPrepare(ctx, signals, server,
                               world.services.cacheDir / "instances/forge-pack", false);
  });

  bool sawValidating = false, sawError = false;
  std::vector<flow::ServerStatus> statuses;
  // The preparation's posts and the status posts may interleave in any order, so the loop collects
  // until it has two statuses and the error. Ready breaks it off, since that is what next()
  // returns after a timeout.
  while (statuses.size() < 2 || !sawError) {
    auto s = next();
    if (std::holds_alternative<flow::ValidatingModpack>(s)) sawValidating = true;
    if (const auto* e = std::get_if<Error>(&s)) {
      sawError = true;
      EXPECT_TRUE(e->Message().starts_with("invalid mc instance: ")) << e->Message();
    }
    if (const auto* st = std::get_if<flow::ServerStatus>(&s)) statuses.push_back(*st);
    if (std::holds_alternative<flow::Ready>(s)) break;
  }
  EXPECT_TRUE(sawValidating);
  ASSERT_GE(statuses.size(), 2u);
  // An online answer without names arrives as no player list at all, not as an empty one.
  EXPECT_EQ(statuses[0], (flow::ServerStatus{true, std::nullopt}));
  EXPECT_EQ(statuses[1], (flow::ServerStatus{true, std::vector<std::string>{"Alex"}}));

  // The service goes away: the status reads offline.
  sync->players = [](const pb::ModpackID&) -> Result<pb::ListPlayersResponse> {
    return Fail("unavailable");
  };
  // Online statuses queued before the change may still come first, so up to 100 signals are read
  // to find the offline one.
  for (int i = 0; i < 100; ++i) {
    auto s = next();
    const auto* st = std::get_if<flow::ServerStatus>(&s);
    if (st != nullptr && !st->Online) {
      EXPECT_FALSE(st->Players);
      return;
    }
  }
  ADD_FAILURE() << "no offline status";
}

TEST_F(GameServices, ModpackListPostsTheVisibleOnesOrWhyItHasNone) {
  sync->list = [](const pb::ModpackFilters&) {
    pb::ModpackList l;
    l.add_modpacks()->mutable_modpack()->set_id("shown");
    // The service sends two modpacks, one of them hidden, so a list of exactly one shows that the
    // filter ran.
    auto* hidden = l.add_modpacks();
    hidden->mutable_modpack()->set_id("hidden");
    hidden->set_hidden(true);
    return Result<pb::ModpackList>(l);
  };
  tasks.emplace_back([&] { world.services.modpackListTask(ctx, signals); });
  auto s = next();
  const auto* ready = std::get_if<flow::OpenServerSelectorReady>(&s);
  ASSERT_NE(ready, nullptr);
  ASSERT_EQ(ready->ModPackList.size(), 1u);
  EXPECT_EQ(ready->ModPackList[0].Id, "shown");

  // The service goes down for longer than the retries: the page is told why
  // (after three tries), and the player's Retry finds it back. Nothing is
  // kept to stand in, as for a player who never saw the list here.
  std::filesystem::remove_all(world.services.cacheDir);
  sync->list = [&](const pb::ModpackFilters&) {
    return Result<pb::ModpackList>(
        Fail(sync::StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused")));
  };
  tasks.emplace_back([&] { world.services.modpackListTask(ctx, signals); });
  s = next();
  // The count runs on when the handler is replaced: one call for the first list, then three failed
  // tries.
  EXPECT_EQ(sync->list.Calls(), 1 + 3);
  const auto* failed = std::get_if<flow::ModpackListFailed>(&s);
  ASSERT_NE(failed, nullptr) << flow::SignalName(s);
  EXPECT_EQ(failed->Problem.Code, flow::ErrorCode::ServiceUnreachable);
  // The chain ends with the innermost cause, here the gRPC status as text.
  EXPECT_EQ(failed->Problem.Chain.back(),
            "rpc error: code = Unavailable desc = connection refused");

  // An empty list is still an answer, so it is posted as ready and not as a failure.
  sync->list = [](const pb::ModpackFilters&) { return Result<pb::ModpackList>(pb::ModpackList{}); };
  tasks.emplace_back([&] { world.services.modpackListTask(ctx, signals); });
  s = next();
  EXPECT_TRUE(std::holds_alternative<flow::OpenServerSelectorReady>(s)) << flow::SignalName(s);
}

TEST_F(GameServices, KeptListStandsInUntilTheServiceAnswersAgain) {
  // The list is kept under this folder, which has to exist before the first task runs.
  std::filesystem::create_directories(world.services.cacheDir);
  const auto listing = [](const pb::ModpackFilters&) {
    pb::ModpackList l;
    l.add_modpacks()->mutable_modpack()->set_id("shown");
    return Result<pb::ModpackList>(l);
  };
  const auto unreachable = [](const pb::ModpackFilters&) {
    return Result<pb::ModpackList>(Fail("unavailable"));
  };
  const auto listTask = [this] {
    world.services.modpackListTask(ctx, signals);
    ++tasksEnded;
  };
  sync->list = listing;
  tasks.emplace_back(listTask);
  auto live = next();
  // No fetch time marks a list that came live from the service.
  EXPECT_FALSE(std::get<flow::OpenServerSelectorReady>(live).OfflineFetchedAt);

  sync->list = unreachable;
  tasks.emplace_back(listTask);
  auto kept = next();
  const auto& offline = std::get<flow::OpenServerSelectorReady>(kept);
  ASSERT_TRUE(offline.OfflineFetchedAt);
  // The time is in seconds since the epoch and tells when the kept list was fetched, which was
  // moments ago.
  EXPECT_NEAR(static_cast<double>(*offline.OfflineFetchedAt),
              static_cast<double>(std::time(nullptr)), 60);
  ASSERT_EQ(offline.ModPackList.size(), 1u);
  EXPECT_EQ(offline.ModPackList[0].Id, "shown");

  // Opening the selector again starts no second retry loop.
  tasks.emplace_back(listTask);
  EXPECT_TRUE(std::get<flow::OpenServerSelectorReady>(next()).OfflineFetchedAt);

  // Two calls beyond this count show that the retrying goes on, not that it happened once.
  const int callsWhileAway = sync->list.Calls();
  ASSERT_TRUE(orvane::test::Eventually([&] { return sync->list.Calls() >= callsWhileAway + 2; }))
      << "retried at the status interval";
  sync->list = listing;
  auto back = next();
  EXPECT_FALSE(std::get<flow::OpenServerSelectorReady>(back).OfflineFetchedAt);
  // The retry loop is the second task's own: it ends with the live list.
  ASSERT_TRUE(orvane::test::Eventually([&] { return tasksEnded == 3; }))
      << "the retries end with the live list";
  // All three tasks have ended by now, so a second retry loop would have left another live list in
  // the channel.
  EXPECT_FALSE(signals.TryRecv());
}

// With no server selected there is nothing to launch. The reason has to come before StopGame, and
// its chain must hold some text even though the code is Unknown.
TEST_F(GameServices, GameTaskSaysWhyAndPostsStopGameWhenNothingCanStart) {
  game::Server none;  // nothing selected
  tasks.emplace_back([&] { world.services.gameTask(ctx, signals, none, world.session("id")); });
  auto s = next();
  const auto* why = std::get_if<flow::GameNotStarted>(&s);
  ASSERT_NE(why, nullptr) << flow::SignalName(s);
  EXPECT_EQ(why->Problem.Code, flow::ErrorCode::Unknown);
  EXPECT_FALSE(why->Problem.Chain.empty());
  EXPECT_TRUE(std::holds_alternative<flow::StopGame>(next()));
}

}  // namespace
}  // namespace orvane::app
