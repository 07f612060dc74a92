/*
 * Walks the logged-in state through its life by applying signals one at a time: fetching the
 * modpack list, choosing a modpack, preparing its files, running the game and handling failures,
 * online and with a kept list. Apply returns a new state and leaves its input alone, so tests
 * often branch several outcomes from one saved state. Work that a state starts runs outside Apply,
 * so fake services record their calls in counters or locked vectors and the tests wait for them.
 * What the player would see is checked through the page JSON.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "flow/state.hpp"
#include "flow_fixture.hpp"
#include "game/prepare.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"

namespace orvane::flow {
namespace {

using game::ServerState;
using testing::FlowWorld;

game::ModpackInfo modpack(std::string id) {
  game::ModpackInfo m;
  m.Id = std::move(id);
  // Built from m.Id because id has already been moved from.
  m.Name = "Pack " + m.Id;
  return m;
}

// The tasks a state starts are awaited through counters, not std::latch:
// mingw-w64's libstdc++ 12 notifies an atomic's waiters without the mutex
// they wait with, so a count made just as the wait begins is missed for good.
class LoggedIn : public ::testing::Test {
 protected:
  // Records a failure and returns the old state if Apply gives none, so a chain of calls can go
  // on. Where no state is the expected result, tests call Apply directly.
  State apply(const State& s, Signal signal) {
    auto next = Apply(s, Context::Background(), signal, signals, world.services);
    EXPECT_TRUE(next);
    return next ? *next : s;
  }
  // The reference points into s, so a state passed as a temporary is gone at the end of the
  // expression. std::get throws if s is not the logged-in state.
  static const game::Server& server(const State& s) { return std::get<StateLoggedIn>(s).Server; }

  FlowWorld world;
  SignalChannel signals{16};
  // Built from world, so world has to stay declared above it: members are initialised in
  // declaration order.
  State start = LoggedInFrom(StateBootstrap{"Bootstrap", world.session("abc"), testing::kEnv, {}});
};

TEST_F(LoggedIn, SelectorAndPreparationTextTable) {
  std::atomic<int> prepared = 0;
  std::filesystem::path preparedDir;
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server s,
                                   std::filesystem::path dir, bool) {
    EXPECT_EQ(s.Current->Modpack.Id, "b");
    preparedDir = dir;
    // Counted last, because the test reads preparedDir as soon as it sees the count.
    ++prepared;
  };
  State s = apply(start, OpenServerSelector{});
  EXPECT_TRUE(server(s).ShowServersSelector);
  EXPECT_TRUE(server(s).IsLoading);
  s = apply(s, OpenServerSelectorReady{{modpack("a"), modpack("b")}});
  EXPECT_FALSE(server(s).IsLoading);
  s = apply(s, SelectServer{"b"});
  ASSERT_TRUE(test::Eventually([&] { return prepared == 1; }));
  EXPECT_EQ(preparedDir, world.dir.Path() / "instances" / "b");
  EXPECT_FALSE(server(s).ShowServersSelector);

  // The byte count belongs to the current phase. It reaches 60 of 60 while still Downloading,
  // since only DownloadingComplete makes the modpack Ready, and that resets it to 0. A late
  // Progress{5, 5} changes the count but does not pull Ready back to Downloading, and RunGame
  // resets it again.
  struct Step {
    Signal signal;
    ServerState state;
    std::int64_t downloaded;
  } steps[] = {
      {ValidatingModpack{}, ServerState::Validating, 0},
      {Progress{10, 60}, ServerState::Downloading, 10},
      {Progress{60, 60}, ServerState::Downloading, 60},
      {DownloadingComplete{}, ServerState::Ready, 0},
      {Progress{5, 5}, ServerState::Ready, 5},
      {RunGame{}, ServerState::Running, 0},
      {StopGame{}, ServerState::Ready, 0},
  };
  for (const auto& step : steps) {
    // Kept so that the server record can be compared with the one it replaces.
    const State before = s;
    s = apply(s, step.signal);
    EXPECT_EQ(server(s).Current->State, step.state) << SignalName(step.signal);
    EXPECT_EQ(server(s).Current->Progress.DownloadedBytes, step.downloaded);
    EXPECT_NE(server(before), server(s)) << "a new record each time";
  }
}

// The last chosen modpack arrives before any list: the list is fetched and
// the modpack chosen from it; one no longer listed is only logged.
TEST_F(LoggedIn, AChoiceBeforeTheListWaitsForIt) {
  std::atomic<int> fetched = 0;
  std::atomic<int> prepared = 0;
  world.services.modpackListTask = [&](const Context&, SignalChannel&) { ++fetched; };
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server s,
                                   std::filesystem::path, bool) {
    EXPECT_EQ(s.Current->Modpack.Id, "b");
    ++prepared;
  };
  // With no list yet the id cannot be looked up, so no modpack becomes current. The id waits in
  // PendingSelection and the missing list is fetched.
  State waiting = apply(start, SelectServer{"b"});
  EXPECT_FALSE(server(waiting).Current);
  EXPECT_FALSE(server(waiting).ShowServersSelector);
  ASSERT_TRUE(test::Eventually([&] { return fetched == 1; }));

  State chosen = apply(waiting, OpenServerSelectorReady{{modpack("a"), modpack("b")}});
  ASSERT_TRUE(test::Eventually([&] { return prepared == 1; }));
  EXPECT_EQ(server(chosen).Current->Modpack.Id, "b");
  EXPECT_FALSE(server(chosen).ShowServersSelector);
  EXPECT_TRUE(std::get<StateLoggedIn>(chosen).PendingSelection.empty());

  test::LogCapture logs;
  // Starts again from the waiting state, which the successful branch above left untouched, this
  // time with a list that lacks "b".
  State gone = apply(waiting, OpenServerSelectorReady{{modpack("a")}});
  EXPECT_FALSE(server(gone).Current);
  EXPECT_TRUE(logs.Contains("warning: server not found: b"));
}

TEST_F(LoggedIn, AFailedListEndsTheWaitAndOpeningTheSelectorAgainRetries) {
  std::atomic<int> fetches = 0;
  world.services.modpackListTask = [&](const Context&, SignalChannel&) { ++fetches; };
  const PlayerError down{"service_unreachable", {"rpc error: code = Unavailable desc = down"}};

  // Opening the selector starts the first fetch; the failure then ends the loading and leaves its
  // error for the page.
  State s = apply(apply(start, OpenServerSelector{}), ModpackListFailed{down});
  EXPECT_FALSE(server(s).IsLoading) << "the selector stops spinning";
  EXPECT_EQ(ToPageJSON(s)["list_error"], nlohmann::json(down));

  s = apply(s, OpenServerSelector{});
  EXPECT_TRUE(server(s).IsLoading);
  EXPECT_FALSE(ToPageJSON(s).contains("list_error"));
  // Two fetches in total: one from the first opening and one from this retry.
  EXPECT_TRUE(test::Eventually([&] { return fetches == 2; }));

  s = apply(apply(s, ModpackListFailed{down}), OpenServerSelectorReady{{modpack("a")}});
  EXPECT_FALSE(ToPageJSON(s).contains("list_error")) << "a late list replaces the error";
  EXPECT_EQ(server(s).List->size(), 1u);
}

TEST_F(LoggedIn, AnUnexpectedEndOfTheGameStaysUntilTheNextStart) {
  State s = apply(apply(start, OpenServerSelectorReady{{modpack("a")}}), SelectServer{"a"});
  // The exit report comes before StopGame, so StopGame has to return the modpack to Ready without
  // dropping the report.
  s = apply(apply(apply(s, RunGame{}), game::GameExit{1, true}), StopGame{});
  EXPECT_EQ(server(s).Current->State, ServerState::Ready);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(ToPageJSON(s)["game_exit"], (nlohmann::json{{"status", 1}, {"repair_java", true}}));

  EXPECT_FALSE(ToPageJSON(apply(s, RunGame{})).contains("game_exit"));
  EXPECT_FALSE(ToPageJSON(apply(s, VerifyAllFiles{})).contains("game_exit"))
      << "repairing starts afresh";
}

TEST_F(LoggedIn, AStartThatNeverRanTheGameIsToldUntilTheNextStart) {
  State s = apply(apply(start, OpenServerSelectorReady{{modpack("a")}}), SelectServer{"a"});
  const PlayerError why{ErrorCode::RuntimeUnusable, {"unable to extact jre: java is damaged"}};
  // GameNotStarted takes the place of the exit report here, and StopGame still follows to bring
  // the modpack back to Ready.
  s = apply(apply(apply(s, RunGame{}), GameNotStarted{why}), StopGame{});
  EXPECT_EQ(server(s).Current->State, ServerState::Ready);
  EXPECT_EQ(ToPageJSON(s)["start_failed"],
            (nlohmann::json{{"code", "runtime_unusable"},
                            {"chain", {"unable to extact jre: java is damaged"}}}));

  EXPECT_FALSE(ToPageJSON(apply(s, RunGame{})).contains("start_failed"));
  EXPECT_FALSE(ToPageJSON(apply(s, VerifyAllFiles{})).contains("start_failed"));
  // Selecting the modpack again also counts as a fresh start. These three checks branch from the
  // same s, so none depends on another.
  EXPECT_FALSE(ToPageJSON(apply(s, SelectServer{"a"})).contains("start_failed"));
}

// The installed files are offered only beside a failure that carries the
// offer; taking it starts the game from them, and Play keeps to them until
// the modpack is prepared again.
TEST_F(LoggedIn, InstalledFilesArePlayedOnlyWhereOffered) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<bool> fromInstalled;  // of each game task started
  world.services.gameTask = [&](const Context&, SignalChannel&, game::Server s,
                                std::shared_ptr<auth::Session>) {
    std::lock_guard lock(mu);
    fromInstalled.push_back(s.Current->PlayInstalled);
    cv.notify_all();
  };
  State s = apply(apply(start, OpenServerSelectorReady{{modpack("a")}}), SelectServer{"a"});
  EXPECT_FALSE(Apply(s, Context::Background(), PlayInstalled{}, signals, world.services))
      << "nothing failed";
  // A failure without the offer. It lives in its own variable so that the main sequence can go on
  // from s, where nothing has failed yet.
  const State plain = apply(apply(s, ValidatingModpack{}), Error("unable to download a.jar"));
  EXPECT_FALSE(ToPageJSON(plain)["server"]["current"].contains("play_installed"));
  EXPECT_FALSE(Apply(plain, Context::Background(), PlayInstalled{}, signals, world.services))
      << "not offered";

  // The attached InstalledFilesCheckOut is what turns a plain failure into one with an offer; the
  // message is the same as in the plain case.
  s = apply(apply(s, ValidatingModpack{}),
            Error("unable to download a.jar").With(game::InstalledFilesCheckOut{}));
  EXPECT_EQ(server(s).Current->State, ServerState::Failed);
  EXPECT_EQ(ToPageJSON(s)["server"]["current"]["play_installed"], true);
  // Starts the first game task. The flag it sets outlives StopGame, so the later RunGame starts a
  // second task from the installed files too.
  s = apply(s, PlayInstalled{});
  EXPECT_EQ(server(s).Current->State, ServerState::Running);
  s = apply(s, StopGame{});
  EXPECT_EQ(server(s).Current->State, ServerState::Ready);
  EXPECT_TRUE(server(s).Current->PlayInstalled) << "Play keeps to the installed files";
  s = apply(s, RunGame{});
  {
    std::unique_lock lock(mu);
    // Wakes when both tasks have reported, or after ten seconds, in which case the comparison
    // fails with the shorter vector.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return fromInstalled.size() >= 2; });
    EXPECT_EQ(fromInstalled, (std::vector<bool>{true, true}));
  }

  s = apply(apply(apply(s, StopGame{}), ValidatingModpack{}), DownloadingComplete{});
  EXPECT_FALSE(server(s).Current->PlayInstalled) << "a complete preparation is played as usual";
}

TEST_F(LoggedIn, UnknownIdAndNothingSelected) {
  test::LogCapture logs;
  State listed = apply(start, OpenServerSelectorReady{{modpack("a")}});
  // An empty id is looked up like any other, so it ends in the "not found" warning and an equal
  // state.
  EXPECT_EQ(apply(listed, SelectServer{""}), listed);
  EXPECT_TRUE(logs.Contains("warning: server not found: "));
  EXPECT_FALSE(Apply(listed, Context::Background(), RunGame{}, signals, world.services))
      << "RunGame without a selection changes nothing";
  // Apply can leave things as they are in two ways. RunGame without a selection returns no state,
  // while ValidatingModpack and Progress return one equal to the input.
  EXPECT_EQ(apply(listed, ValidatingModpack{}), listed);
  EXPECT_EQ(apply(listed, Progress{1, 2}), listed);
}

TEST_F(LoggedIn, AnIdThatIsNoFolderNameStartsNoPreparation) {
  std::atomic<bool> prepared = false;
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server,
                                   std::filesystem::path, bool) { prepared = true; };
  test::LogCapture logs;
  // The id names a folder under "instances". Joined to that path, "/tmp/x" would replace it,
  // "../x" would climb out of it, and "a/b" would name a folder inside another.
  for (const char* id : {"/tmp/x", "../x", "a/b"}) {
    State listed = apply(start, OpenServerSelectorReady{{modpack(id)}});
    EXPECT_EQ(apply(listed, SelectServer{id}), listed) << id;
  }
  EXPECT_FALSE(prepared);
  EXPECT_TRUE(logs.Contains("warning: unable to find the game folder of modpack \"/tmp/x\": "))
      << logs.All();
}

TEST_F(LoggedIn, JsonOfServerRecords) {
  game::ModpackInfo fabric = modpack("f");
  fabric.Kind = loader::LoaderKind::Fabric;
  // LauncherID puts the third value before the first, which gives "fabric-loader-0.14.21-1.20.1"
  // below.
  fabric.Versions = {"1.20.1", "", "0.14.21"};
  State s = apply(apply(start, OpenServerSelectorReady{{modpack("v"), fabric}}), SelectServer{"f"});
  const auto json = ToPageJSON(s);
  // Unset fields are left out: a modpack with default kind and versions has no "kind" key and an
  // empty "versions" object.
  EXPECT_EQ(
      json["server"]["list"][0],
      (nlohmann::json{{"id", "v"}, {"name", "Pack v"}, {"versions", nlohmann::json::object()}}));
  // The loader kind reaches the page as a number, so renumbering the enum would change what the
  // page receives.
  EXPECT_EQ(json["server"]["list"][1]["kind"], 2);
  // A modpack that is selected but not yet being prepared has the empty string as its state.
  EXPECT_EQ(json["server"]["current"]["state"], "");
  EXPECT_EQ(json["server"]["current"]["progress"],
            (nlohmann::json{{"downloaded_bytes", 0}, {"total_bytes", 0}}));
  EXPECT_EQ(fabric.LauncherID(), "fabric-loader-0.14.21-1.20.1");

  // A list that arrived empty is written as [], which the page can tell from the null it gets
  // before any list has arrived.
  State empty = apply(start, OpenServerSelectorReady{{}});
  EXPECT_EQ(ToPageJSON(empty)["server"]["list"], nlohmann::json::array());
}

TEST_F(LoggedIn, PreparationErrorShowsFailedSoThePlayerCanRetry) {
  State s = apply(apply(apply(start, OpenServerSelectorReady{{modpack("a")}}), SelectServer{"a"}),
                  ValidatingModpack{});
  // A bare Error is itself a signal. Its text appears as "error" and again in "error_problem",
  // whose code is "unknown" because this failure matches no specific kind.
  s = apply(s, Error("unable to create Launcher: no such version"));
  EXPECT_EQ(server(s).Current->State, ServerState::Failed);
  EXPECT_EQ(ToPageJSON(s)["server"]["current"]["error"],
            "unable to create Launcher: no such version");
  EXPECT_EQ(ToPageJSON(s)["server"]["current"]["error_problem"],
            (nlohmann::json{{"code", "unknown"},
                            {"chain", {"unable to create Launcher: no such version"}}}));
  s = apply(s, SelectServer{"a"});
  EXPECT_EQ(server(s).Current->State, ServerState::Selected) << "selecting again retries";
  EXPECT_FALSE(ToPageJSON(s)["server"]["current"].contains("error"));
  EXPECT_FALSE(ToPageJSON(s)["server"]["current"].contains("error_problem"));
}

TEST_F(LoggedIn, VerifyAllFilesPreparesTheSelectionAgainWhenIdle) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<bool> runs;  // verifyEveryFile of each preparation started
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server,
                                   std::filesystem::path, bool verifyEveryFile) {
    std::lock_guard lock(mu);
    runs.push_back(verifyEveryFile);
    cv.notify_all();
  };
  // Waits for at least count preparations and returns a copy made under the lock. After ten
  // seconds it returns what there is, so a missing preparation fails the comparison instead of
  // hanging.
  const auto started = [&](std::size_t count) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return runs.size() >= count; });
    return runs;
  };
  EXPECT_FALSE(Apply(start, Context::Background(), VerifyAllFiles{}, signals, world.services))
      << "nothing selected";

  State s = apply(apply(start, OpenServerSelectorReady{{modpack("a")}}), SelectServer{"a"});
  s = apply(s, ValidatingModpack{});
  test::LogCapture logs;
  // The refusal returns an equal state and logs the reason, unlike the call without a selection
  // above, which returns none.
  EXPECT_EQ(apply(s, VerifyAllFiles{}), s) << "a preparation is under way";
  EXPECT_TRUE(logs.Contains("warning: not verifying a: it is validating"));
  s = apply(apply(s, DownloadingComplete{}), RunGame{});
  EXPECT_EQ(apply(s, VerifyAllFiles{}), s) << "the game runs";
  // The one preparation so far comes from SelectServer, which does not ask for every file to be
  // verified.
  EXPECT_EQ(started(1), (std::vector<bool>{false}));

  // Once the game has stopped the modpack is idle, so verification is accepted. It goes back to
  // Selected and starts a second preparation, now with the flag set.
  s = apply(apply(s, StopGame{}), VerifyAllFiles{});
  EXPECT_EQ(server(s).Current->State, ServerState::Selected);
  EXPECT_EQ(started(2), (std::vector<bool>{false, true}));
}

TEST_F(LoggedIn, KeptListNeedsTheNetworkUntilTheLiveListReturns) {
  std::atomic<int> prepared = 0;
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server s,
                                   std::filesystem::path, bool) {
    EXPECT_EQ(s.Current->Modpack.Id, "a");
    ++prepared;
  };
  // The second value marks the list as a kept one and is the time it was fetched, which the page
  // receives as "fetched_at". A list without it counts as live.
  State s = apply(start, OpenServerSelectorReady{{modpack("a"), modpack("b")}, 1700000000});
  EXPECT_EQ(ToPageJSON(s)["server"]["offline"], (nlohmann::json{{"fetched_at", 1700000000}}));
  // This test sets no keptCheck of its own, and the selection fails at once for want of the
  // network. It stays the current modpack, so the live list can pick it up again below.
  s = apply(s, SelectServer{"a"});
  EXPECT_EQ(server(s).Current->State, ServerState::Failed);
  EXPECT_EQ(ToPageJSON(s)["server"]["current"]["error_problem"]["code"], "needs_network");
  EXPECT_FALSE(server(s).ShowServersSelector);
  EXPECT_EQ(apply(s, VerifyAllFiles{}), s) << "nothing is verified offline";

  s = apply(s, OpenServerSelectorReady{{modpack("a"), modpack("b")}});
  EXPECT_FALSE(ToPageJSON(s)["server"].contains("offline"));
  EXPECT_EQ(server(s).Current->State, ServerState::Selected) << "the waiting selection is prepared";
  ASSERT_TRUE(test::Eventually([&] { return prepared == 1; }));
}

TEST_F(LoggedIn, KeptListSelectionIsCheckedAgainstItsKeptPreparation) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> calls;  // "kept <dir>" or "live <dir>"
  // Stands in for the offline check of files already on disk; fullPrepare below is its online
  // counterpart. Both write to one vector, so the order between them shows.
  world.services.keptCheck = [&](const Context&, SignalChannel&, game::Server,
                                 std::filesystem::path dir) {
    std::lock_guard lock(mu);
    calls.push_back("kept " + dir.filename().string());
    cv.notify_all();
  };
  world.services.fullPrepare = [&](const Context&, SignalChannel&, game::Server,
                                   std::filesystem::path dir, bool) {
    std::lock_guard lock(mu);
    calls.push_back("live " + dir.filename().string());
    cv.notify_all();
  };
  // Waits until count calls were made and returns them all. Over the whole test they are: kept,
  // kept, live, kept, live.
  const auto made = [&](std::size_t count) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= count; });
    return calls;
  };

  State s = apply(start, OpenServerSelectorReady{{modpack("a")}, 1700000000});
  s = apply(s, SelectServer{"a"});
  EXPECT_EQ(server(s).Current->State, ServerState::Selected);
  s = apply(apply(s, ValidatingModpack{}), DownloadingComplete{});
  EXPECT_EQ(server(s).Current->State, ServerState::Ready) << "Play is enabled offline";
  // Offline, VerifyAllFiles runs the kept check again rather than a full preparation, which makes
  // the second "kept a".
  s = apply(s, VerifyAllFiles{});
  EXPECT_EQ(made(2), (std::vector<std::string>{"kept a", "kept a"}));

  // The argument is the number of files that need the network, and it ends up in the message the
  // page receives.
  s = apply(s, FilesNeedNetworkError(1));
  EXPECT_EQ(ToPageJSON(s)["server"]["current"]["error_problem"],
            (nlohmann::json{{"code", "files_need_network"},
                            {"chain", {"Files that need the network: 1"}}}));

  // Back online, the modpack is prepared as any live selection is.
  s = apply(s, OpenServerSelectorReady{{modpack("a")}});
  EXPECT_EQ(made(3).back(), "live a");

  // A game started offline outlives the outage: the modpack is prepared the
  // normal way once it ends, never while it runs.
  s = apply(s, OpenServerSelectorReady{{modpack("a")}, 1700000000});
  s = apply(apply(apply(s, SelectServer{"a"}), DownloadingComplete{}), RunGame{});
  EXPECT_EQ(made(4).back(), "kept a");
  // The live list arrives while the game runs. The state stays Running, and the preparation that
  // is now due waits for StopGame.
  s = apply(s, OpenServerSelectorReady{{modpack("a")}});
  EXPECT_EQ(server(s).Current->State, ServerState::Running);
  // StopGame starts the delayed preparation as the fifth call. Unlike VerifyAllFiles, this
  // preparation keeps the exit report.
  s = apply(apply(s, game::GameExit{1, false}), StopGame{});
  EXPECT_EQ(made(5).back(), "live a");
  EXPECT_TRUE(ToPageJSON(s).contains("game_exit")) << "the game's end is still told";
}

TEST_F(LoggedIn, OfflinePlayTriesTheRenewalAndUsesAValidGameToken) {
  std::atomic<int> renewals{0}, played{0};
  // Renewal fails in every row, so whether the game starts depends only on the game token already
  // held.
  world.services.renewSession = [&](const Context&, auth::Session&) -> Result<> {
    ++renewals;
    return Fail("cannot fetch token: connection refused");
  };
  world.services.gameTask = [&](const Context&, SignalChannel&, game::Server,
                                std::shared_ptr<auth::Session>) { ++played; };
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::optional<std::chrono::seconds> gameTokenLeft;  // none: no end recorded
    bool plays;
  };
  // With no recorded end the token is tried anyway, an hour left is enough, and one that ended a
  // minute ago stops the start.
  for (const auto& c : {Case{"no end recorded", std::nullopt, true}, Case{"valid", 1h, true},
                        Case{"expired", -1min, false}}) {
    SCOPED_TRACE(c.name);
    auto session = world.session("abc", -5s);  // the Microsoft token has run out too
    session->Update([&](auth::SessionData& d) {
      if (c.gameTokenLeft)
        d.Profile.AccessTokenExpiry = std::chrono::time_point_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now()) +
                                      *c.gameTokenLeft;
    });
    State s = LoggedInFrom(StateBootstrap{"Bootstrap", session, testing::kEnv, {}});
    s = apply(s, OpenServerSelectorReady{{modpack("a")}, 1700000000});
    // Reset for each row, while renewals keeps counting across all three.
    played = 0;
    s = apply(apply(apply(s, SelectServer{"a"}), DownloadingComplete{}), RunGame{});
    if (c.plays) {
      EXPECT_TRUE(orvane::test::Eventually([&] { return played != 0; }, 5s));
      EXPECT_EQ(played, 1);
      continue;
    }
    // RunGame itself does not report the refusal. It is posted to the signal channel later, so the
    // test receives it and applies it as the engine would.
    auto posted = signals.Recv(Context::Background().WithTimeout(10s).StopToken());
    ASSERT_TRUE(posted);
    const auto failed = ToPageJSON(apply(s, *posted));
    EXPECT_EQ(failed["server"]["current"]["state"], "error");
    EXPECT_EQ(failed["server"]["current"]["error_problem"]["code"], "sign_in_offline");
    EXPECT_EQ(played, 0);
  }
  // One renewal per row, including the two rows whose game token was still good enough to play.
  EXPECT_EQ(renewals, 3) << "each Play tries the renewal first";
}

}  // namespace
}  // namespace orvane::flow
