/*
 * Checks how modpack lists from the sync service become the launcher's own list, how server
 * addresses are parsed and how player status is read. Protobuf messages built by the helpers go
 * into VisibleModpacks directly, or through the callbacks of a FakeSync that stands in for the
 * service and records calls and their options. Entries that are dropped or altered show up in the
 * log, so several tests open a LogCapture before the call. The retry tests steer the fake with
 * gRPC status codes and count how often it was called.
 */
#include "game/modpack_list.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "game/server_status.hpp"
#include "support/fake_sync.hpp"
#include "support/log_capture.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::game {
namespace {

using orvane::test::LogCapture;

// An empty id leaves the modpack submessage unset, so that case covers a message without an id at
// all. Name and description are derived from the id, which lets a test find the entry in results
// and log lines.
pb::ModpackMeta meta(const std::string& id, pb::ModpackMeta::Launcher kind, bool hidden) {
  pb::ModpackMeta m;
  if (!id.empty()) m.mutable_modpack()->set_id(id);
  m.set_name("Name " + id);
  m.set_description("About " + id);
  m.set_icon("data:image/png;base64,AA==");
  m.set_launcher(kind);
  m.set_hidden(hidden);
  return m;
}

// The caller passes a mutable_ pointer, which creates the submessage. A version this is not called
// for stays unset and is expected as "N/A".
void version(pb::Version* v, int major, int minor, int patch) {
  v->set_major(major);
  v->set_minor(minor);
  v->set_patch(patch);
}

TEST(ModpackList, VisibleModpacksInOrderWithVersionTexts) {
  pb::ModpackList list;
  auto* fabric = list.add_modpacks();
  *fabric = meta("meadow", pb::ModpackMeta::Fabric, false);
  // Versions are filled in after the assignment above, which replaces the whole message and would
  // wipe them.
  version(fabric->mutable_minecraft_version(), 1, 20, 1);
  version(fabric->mutable_modpack_version(), 0, 3, 0);
  version(fabric->mutable_loader_version(), 0, 15, 11);
  *list.add_modpacks() = meta("staging", pb::ModpackMeta::Fabric, true);
  auto* bare = list.add_modpacks();
  *bare = meta("bare", pb::ModpackMeta::Vanilla, false);
  // Only the Minecraft version is set. Its parts are printed as they are, without a range check:
  // 1, -2, 0 gives "1.-2.0".
  version(bare->mutable_minecraft_version(), 1, -2, 0);

  const auto got = VisibleModpacks(list);
  // Three modpacks went in; the hidden "staging" is dropped, so "bare" moves up to index 1.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Id, "meadow");
  EXPECT_EQ(got[0].Logo, "data:image/png;base64,AA==");
  EXPECT_EQ(got[0].Name, "Name meadow");
  EXPECT_EQ(got[0].Description, "About meadow");
  EXPECT_EQ(got[0].Versions, (ModpackVersions{"1.20.1", "0.3.0", "0.15.11"}));
  EXPECT_EQ(got[0].Kind, loader::LoaderKind::Fabric);
  // The list message sets neither the hash nor the update time here, so both stay empty and zero.
  EXPECT_TRUE(got[0].Hash.empty());
  EXPECT_EQ(got[0].LastUpdated, 0);
  EXPECT_EQ(got[1].Id, "bare");
  EXPECT_EQ(got[1].Versions, (ModpackVersions{"1.-2.0", "N/A", "N/A"}));
  EXPECT_EQ(got[1].Kind, loader::LoaderKind::Vanilla);
}

// What the sync service may send and what becomes of it: the parsed host
// and port, and the text the game's quick play receives.
TEST(ServerAddress, Parse) {
  // 253 characters in labels of at most 63, and one more.
  const std::string label(63, 'a');
  // Three labels of 63, three dots and 61 more characters make 253. Adding one "b" gives 254 while
  // the last label is still only 62 long, so that case fails on total length alone.
  const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');
  // An expected nullopt means the text is refused; quickPlay is then empty and is not compared.
  struct Case {
    std::string text;
    std::optional<ServerAddress> expected;
    std::string quickPlay;
  };
  // Without a port, 25565 is filled in. An IPv6 address needs brackets, since in
  // "2001:db8::7:25565" the last group could be part of the address or a port; the parsed host
  // drops the brackets and Text() puts them back. Without "::" there must be exactly eight groups,
  // so seven and nine are both refused. Leading dashes, spaces and control characters are refused,
  // so "--demo:25565" cannot reach the game as an option.
  const Case cases[] = {
      {"play.example.org:25565", ServerAddress{"play.example.org", 25565},
       "play.example.org:25565"},
      {"play.example.org", ServerAddress{"play.example.org", 25565}, "play.example.org:25565"},
      {"127.0.0.1:1", ServerAddress{"127.0.0.1", 1}, "127.0.0.1:1"},
      {"10.0.0.7", ServerAddress{"10.0.0.7", 25565}, "10.0.0.7:25565"},
      {"a-b.c:65535", ServerAddress{"a-b.c", 65535}, "a-b.c:65535"},
      {"[::1]:25570", ServerAddress{"::1", 25570}, "[::1]:25570"},
      {"[::1]", ServerAddress{"::1", 25565}, "[::1]:25565"},
      {"[2001:db8::7]:25565", ServerAddress{"2001:db8::7", 25565}, "[2001:db8::7]:25565"},
      {"[2001:DB8:0:0:1:2:3:4]", ServerAddress{"2001:DB8:0:0:1:2:3:4", 25565},
       "[2001:DB8:0:0:1:2:3:4]:25565"},
      {"[::ffff:192.0.2.1]:1", ServerAddress{"::ffff:192.0.2.1", 1}, "[::ffff:192.0.2.1]:1"},
      {"[fe80::]", ServerAddress{"fe80::", 25565}, "[fe80::]:25565"},
      {longest, ServerAddress{longest, 25565}, longest + ":25565"},
      {"host:0", std::nullopt, ""},
      {"host:65536", std::nullopt, ""},
      {"host:-1", std::nullopt, ""},
      {"host:25565x", std::nullopt, ""},
      {"host:", std::nullopt, ""},
      {":25565", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"-host:25565", std::nullopt, ""},
      {"-host", std::nullopt, ""},
      {"--demo:25565", std::nullopt, ""},
      {"a b:25565", std::nullopt, ""},
      {"a b", std::nullopt, ""},
      {"host\n", std::nullopt, ""},
      {"ho\tst:25565", std::nullopt, ""},
      {"host.:25565", std::nullopt, ""},
      {"a..b:25565", std::nullopt, ""},
      {longest + "b", std::nullopt, ""},
      {"host:25565 --demo", std::nullopt, ""},
      {"::1", std::nullopt, ""},
      {"2001:db8::7:25565", std::nullopt, ""},
      {"[::1", std::nullopt, ""},
      {"[::1]25565", std::nullopt, ""},
      {"[::1]:", std::nullopt, ""},
      {"[]", std::nullopt, ""},
      {"[host]", std::nullopt, ""},
      {"[1::2::3]", std::nullopt, ""},
      {"[1:2:3:4:5:6:7:8:9]", std::nullopt, ""},
      {"[1:2:3:4:5:6:7]", std::nullopt, ""},
      {"[12345::]", std::nullopt, ""},
      {"[:1]", std::nullopt, ""},
      {"[1:]", std::nullopt, ""},
      {"[::1%eth0]", std::nullopt, ""},
      {"[::256.0.0.1]", std::nullopt, ""},
      {"[-::1]", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto parsed = ParseServerAddress(c.text);
    // Turned into an optional so that one comparison covers both a wrong value and a wrong accept
    // or refusal.
    EXPECT_EQ(parsed ? std::optional(*parsed) : std::nullopt, c.expected) << c.text;
    if (parsed && !c.quickPlay.empty()) EXPECT_EQ(parsed->Text(), c.quickPlay);
  }
}

// The sync service's optional server address: one that could not be a
// plain host and port is ignored, and the modpack stays listed.
TEST(ModpackList, ServerAddress) {
  LogCapture log;
  pb::ModpackList list;
  *list.add_modpacks() = meta("none", pb::ModpackMeta::Vanilla, false);
  *list.add_modpacks() = meta("good", pb::ModpackMeta::Vanilla, false);
  list.mutable_modpacks(1)->set_server_address("play.example.org:25565");
  *list.add_modpacks() = meta("bad", pb::ModpackMeta::Vanilla, false);
  // Breaks the host rules twice, with a leading dash and with a space.
  list.mutable_modpacks(2)->set_server_address("-Dx=1 host:25565");

  const auto got = VisibleModpacks(list);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Server, std::nullopt);
  EXPECT_EQ(got[1].Server, (ServerAddress{"play.example.org", 25565}));
  // The same value as for "none", which sent no address; the log line is what tells the two apart.
  EXPECT_EQ(got[2].Server, std::nullopt);
  EXPECT_TRUE(log.Contains(R"(modpack "bad": server address "-Dx=1 host:25565" ignored)"))
      << log.All();
  // Checked on the modpack that does have an address, so the missing key is not just the result of
  // an empty value.
  EXPECT_FALSE(nlohmann::json(got[1]).contains("server")) << "the page is not told";
}

TEST(ModpackList, IdsThatAreNotPlainFolderNamesAreLeftOutAndLogged) {
  // Each id becomes a game folder under "instances": any of these would put
  // modpack files, and the removal of stray mods, somewhere else.
  const std::string hostile[] = {"/tmp/x", "../x", "a/b", "", ".", "..", "a\\b", "C:x"};
  pb::ModpackList list;
  for (const auto& id : hostile) *list.add_modpacks() = meta(id, pb::ModpackMeta::Fabric, false);
  *list.add_modpacks() = meta("meadow", pb::ModpackMeta::Fabric, false);

  LogCapture log;
  const auto got = VisibleModpacks(list);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Id, "meadow");
  for (const auto& id : hostile) {
    // {:?} quotes and escapes, so a\b is expected in the log as "a\\b" and the empty id as a
    // visible "".
    EXPECT_TRUE(
        log.Contains(fmt::format("warning: modpack {:?} left out of the list: its id {:?} "
                                 "is not a plain folder name",
                                 "Name " + id, id)))
        << id << "\n"
        << log.All();
  }
}

TEST(ModpackList, FetchFailsFastAndLogs) {
  auto sync = std::make_shared<orvane::test::FakeSync>();
  const auto ctx = Context::Background();
  pb::ModpackList all;
  *all.add_modpacks() = meta("hidden", pb::ModpackMeta::Vanilla, true);
  sync->list = [&](const pb::ModpackFilters&) { return all; };

  LogCapture log;
  auto got = FetchModpacks(ctx, sync);
  ASSERT_TRUE(got);
  // Success with an empty list has to stay distinct from a failed fetch, which is tested below.
  EXPECT_TRUE(got->empty()) << "every modpack hidden: an empty list";
  // The only modpack is hidden, so this line shows that received modpacks are logged before hidden
  // ones are dropped.
  EXPECT_TRUE(log.Contains("debug: got modpack ")) << log.All();
  const auto listOptions = sync->list.Options();
  // Options() holds one entry per call, and each entry holds the options passed to that call: here
  // one call with one option.
  ASSERT_EQ(listOptions.size(), 1u);
  ASSERT_EQ(listOptions[0].size(), 1u);
  EXPECT_EQ(std::get<sync::FailFast>(listOptions[0][0]), sync::FailFast{true});

  sync->list = [](const pb::ModpackFilters&) {
    return Result<pb::ModpackList>(Fail("connection refused"));
  };
  auto failed = FetchModpacks(ctx, sync);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(
      log.Contains("error: unable to get modpacks meta from remote server: connection refused"));

  // A null client has to come back as a failed result and not be dereferenced.
  EXPECT_FALSE(FetchModpacks(ctx, nullptr)) << "no client at all";
}

TEST(ModpackList, FetchIsTriedAgainOnlyWhileTheServiceMayComeBack) {
  using namespace std::chrono_literals;
  // Three pauses allow four calls, the first and one after each pause. That is why nine failures
  // end after 4 calls.
  const std::vector<std::chrono::milliseconds> pauses{1ms, 1ms, 1ms};
  const struct {
    const char* name;
    grpc::StatusCode code;
    int failures;  // before the service answers
    int calls;
    bool listed;
  } cases[] = {
      {"down, then back", grpc::StatusCode::UNAVAILABLE, 2, 3, true},
      {"slow, then back", grpc::StatusCode::DEADLINE_EXCEEDED, 1, 2, true},
      {"down for longer than the pauses", grpc::StatusCode::UNAVAILABLE, 9, 4, false},
      {"a refusal is final", grpc::StatusCode::PERMISSION_DENIED, 9, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sync = std::make_shared<orvane::test::FakeSync>();
    // A fresh countdown for each case, captured by reference: with 2 failures, calls one and two
    // fail and the third returns the list.
    int failures = c.failures;
    sync->list = [&](const pb::ModpackFilters&) -> Result<pb::ModpackList> {
      if (failures-- > 0) return Fail(sync::StatusError(c.code, "no"));
      pb::ModpackList l;
      *l.add_modpacks() = meta("pack", pb::ModpackMeta::Vanilla, false);
      return l;
    };
    auto got = FetchModpacksWithRetry(Context::Background(), sync, pauses);
    EXPECT_EQ(sync->list.Calls(), c.calls);
    ASSERT_EQ(bool(got), c.listed);
    if (got) EXPECT_EQ(got->size(), 1u);
    // The last error keeps the service's status code, so callers can still tell an outage from a
    // refusal.
    if (!got) EXPECT_EQ(sync::CodeOf(got.error()), c.code);
  }
}

TEST(ModpackList, AnEndedContextStopsTheWaitBetweenTries) {
  auto sync = std::make_shared<orvane::test::FakeSync>();
  sync->list = [](const pb::ModpackFilters&) -> Result<pb::ModpackList> {
    return Fail(sync::StatusError(grpc::StatusCode::UNAVAILABLE, "down"));
  };
  // One pause would allow a second try, but only after an hour. A wait that ignored the context
  // would hang the test.
  const std::vector<std::chrono::milliseconds> hour{std::chrono::hours(1)};
  const auto ctx = Context::Background().WithCancel();
  // Cancels from another thread once the wait has most likely begun. The jthread joins on leaving
  // the test, before ctx, which it uses by reference, is destroyed.
  std::jthread cancel([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx.Cancel();
  });
  EXPECT_FALSE(FetchModpacksWithRetry(ctx, sync, hour));
  EXPECT_EQ(sync->list.Calls(), 1);

  const auto soon = Context::Background().WithTimeout(std::chrono::seconds(1));
  EXPECT_FALSE(FetchModpacksWithRetry(soon, sync, hour)) << "a deadline before the pause's end";
  // The count runs on from the first half: one call there and one here, so neither context led to
  // a second try.
  EXPECT_EQ(sync->list.Calls(), 2);
}

TEST(ServerStatus, PlayersOfTheModpackOrOffline) {
  auto sync = std::make_shared<orvane::test::FakeSync>();
  const auto ctx = Context::Background();
  std::string asked;
  // Answers online for each id but "broken", and keeps the id it was asked for so the test can see
  // it was passed on.
  sync->players = [&](const pb::ModpackID& id) -> Result<pb::ListPlayersResponse> {
    asked = id.id();
    pb::ListPlayersResponse r;
    r.set_online(true);
    if (id.id() == "busy") {
      r.add_players("Alex");
      r.add_players("Steve");
    }
    if (id.id() == "broken") return Fail("unavailable");
    return r;
  };
  EXPECT_EQ(CheckServerStatus(ctx, sync, "busy"),
            (PlayersStatus{true, std::vector<std::string>{"Alex", "Steve"}}));
  EXPECT_EQ(asked, "busy");
  // Online without names gives no player list at all, not an empty one.
  EXPECT_EQ(CheckServerStatus(ctx, sync, "quiet"), (PlayersStatus{true, std::nullopt}));
  // A failed call is reported as offline and not as an error; a null client gives the default
  // status.
  EXPECT_EQ(CheckServerStatus(ctx, sync, "broken"), (PlayersStatus{false, std::nullopt}));
  EXPECT_EQ(CheckServerStatus(ctx, nullptr, "busy"), (PlayersStatus{}));
}

}  // namespace
}  // namespace orvane::game
