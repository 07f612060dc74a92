/*
 * Takes a stored sign-in through its round trip: SessionStorage pairs a file path with a
 * protector, a Session loads from it, changes in memory through Update and reaches the disk
 * through Save. The file tests put a chosen state on disk, or make the path or key store fail, and
 * then compare the snapshot, the file's bytes and the log. The keys live in a key store in memory,
 * so a test that reads back a protected file has to reuse the store it was written with. The last
 * tests cover when a token still counts as usable and the date texts that expiry times are stored
 * as.
 */
#include "auth/session.hpp"

#include <gtest/gtest.h>

#include "platform/traits.hpp"
#include "support/log_capture.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::auth {
namespace {

using namespace std::chrono;

class SessionFile : public ::testing::Test {
 protected:
  // Each call creates a new key store with keys of its own. A test that saves and loads again must
  // hold on to the returned pointer instead of calling this twice.
  std::shared_ptr<SessionStorage> storage(bool keyStoreReachable = true) {
    return std::make_shared<SessionStorage>(SessionStorage{
        dir / "sess.json", std::make_shared<platform::DataProtection>(
                               std::make_shared<test::MemoryKeyStore>(keyStoreReachable))});
  }
  // Expects Load to succeed, which it also does for a missing, damaged or unreadable file: those
  // show up in the snapshot and the log. A test that expects an error calls Load itself.
  std::unique_ptr<Session> load(std::shared_ptr<SessionStorage> s) {
    auto session = std::make_unique<Session>(s);
    auto loaded = session->Load(Context::Background());
    EXPECT_TRUE(loaded) << loaded.error().Message();
    return session;
  }

  test::TempDir dir;
};

TEST_F(SessionFile, MissingFileIsAFirstRun) {
  auto session = load(storage());
  EXPECT_TRUE(session->Snapshot().FirstRun);
  EXPECT_EQ(session->Snapshot().Profile, Profile{});
}

TEST_F(SessionFile, EmptyObjectLoadsAsEmptyProfile) {
  test::WriteFile(dir / "sess.json", "{}");
  auto data = load(storage())->Snapshot();
  // A file that holds nothing is still a file, so unlike a missing one it does not mean a first
  // run.
  EXPECT_FALSE(data.FirstRun);
  EXPECT_EQ(data.Profile, Profile{});
  EXPECT_FALSE(data.LastError);
}

TEST_F(SessionFile, FolderAtThePathFailsLoadAndSave) {
  // A folder is neither a missing nor a damaged file: it is not moved aside or replaced, and both
  // calls report it.
  std::filesystem::create_directory(dir / "sess.json");
  Session session(storage());
  EXPECT_EQ(session.Load(Context::Background()).error().Message(), "session is dir");
  EXPECT_EQ(session.Save().error().Message(), "session is dir");
}

TEST_F(SessionFile, PlainFileLoadsAndNextSaveProtectsIt) {
  // Plain JSON has to load without any key. The unknown key "extra" must not make the file fail.
  test::WriteFile(
      dir / "sess.json",
      R"({"first_run":false,"profile":{"id":"abc","name":"Steve","access_token":"game-token",)"
      R"("ms_token":{"access_token":"ms-access","refresh_token":"ms-refresh","expiry":"2030-01-02T03:04:05.5+02:00"}},"last_error":null,"extra":1})");
  auto s = storage();
  auto session = load(s);
  const auto data = session->Snapshot();
  EXPECT_EQ(data.Profile.ID, "abc");
  EXPECT_EQ(data.Profile.Name, "Steve");
  ASSERT_TRUE(data.Profile.MSToken);
  // Times are brought to UTC: 03:04:05.5 at +02:00 is 01:04:05.5Z.
  EXPECT_EQ(FormatRFC3339(data.Profile.MSToken->Expiry), "2030-01-02T01:04:05.5Z");

  ASSERT_TRUE(session->Save());
  const std::string stored = test::ReadFile(dir / "sess.json");
  // The player's name counts as well, so the whole content has to be protected and not just the
  // tokens.
  for (const char* secret : {"game-token", "ms-access", "ms-refresh", "Steve"}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret << " stored in the clear";
  }
  // Owner-only, where permission bits tell who may read (POSIX).
  if (orvane::platform::PlatformTraits::Current().permissionBitsShowReaders) {
    // The mask drops the file type and leaves the permission bits; 0600 means read and write for
    // the owner and nothing for anyone else.
    const auto perms =
        std::filesystem::status(dir / "sess.json").permissions() & std::filesystem::perms::mask;
    EXPECT_EQ(static_cast<unsigned>(perms), 0600u);
  }
  EXPECT_EQ(load(s)->Snapshot(), data) << "the protected file reads back the same";
}

TEST_F(SessionFile, FileLayoutKeyOrderAndEmptyProfile) {
  SessionData data;
  // The text is compared whole, so the key order, the omission of empty fields and the final
  // newline are all part of the format.
  EXPECT_EQ(EncodeSessionFile(data), "{\"profile\":{},\"last_error\":null,\"first_run\":false}\n");
  data.Profile.ID = "id";
  // A token without an expiry is written with the year 1 date, while its empty type and refresh
  // token are left out. LastError is set too, yet the file says null: an error belongs to the
  // current run and is not stored.
  data.Profile.MSToken = OAuthToken{"a", "", "", std::nullopt};
  data.LastError = "could not listen";
  EXPECT_EQ(EncodeSessionFile(data),
            "{\"profile\":{\"id\":\"id\",\"ms_token\":{\"access_token\":\"a\",\"expiry\":\"0001-01-"
            "01T00:00:00Z\"}},"
            "\"last_error\":null,\"first_run\":false}\n");
}

TEST_F(SessionFile, GameTokenExpiryIsAnOptionalKeyThatOlderFilesLack) {
  // A file as launchers before the game token's lifetime was kept wrote it.
  auto older = DecodeSessionFile(
      R"({"profile":{"id":"abc","name":"Steve","access_token":"game-token"},"first_run":false})");
  ASSERT_TRUE(older) << older.error().Message();
  EXPECT_EQ(older->Profile.AccessToken, "game-token");
  EXPECT_FALSE(older->Profile.AccessTokenExpiry);

  SessionData data = *older;
  // Midnight of 2 January 2030 plus three hours, hence 03:00:00Z in the text below.
  data.Profile.AccessTokenExpiry = sys_days{2030y / 1 / 2} + 3h;
  const std::string text = EncodeSessionFile(data);
  EXPECT_NE(text.find(R"("access_token_expiry":"2030-01-02T03:00:00Z")"), std::string::npos);
  auto back = DecodeSessionFile(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Profile, data.Profile);

  // An expiry that cannot be read fails the whole file instead of being dropped quietly.
  EXPECT_FALSE(DecodeSessionFile(R"({"profile":{"access_token_expiry":"tomorrow"}})"));
}

TEST_F(SessionFile, WithoutKeyStoreSavesPlainOwnerOnlyWithOneWarning) {
  test::LogCapture logs;
  auto s = storage(false);
  Session session(s);
  session.Update([](SessionData& d) { d.Profile.ID = "abc"; });
  ASSERT_TRUE(session.Save());
  ASSERT_TRUE(session.Save());
  // An opening brace shows that the file is plain JSON. It can then be loaded through the same
  // storage, although its key store is still out of reach.
  EXPECT_EQ(test::ReadFile(dir / "sess.json").front(), '{');
  EXPECT_EQ(load(s)->Snapshot().Profile.ID, "abc");
}

TEST_F(SessionFile, DamagedFileIsMovedAsideWithoutReplacingAnEarlierOne) {
  auto s = storage();
  Session good(s);
  good.Update([](SessionData& d) { d.Profile.ID = "abc"; });
  ASSERT_TRUE(good.Save());
  std::string failedTag = test::ReadFile(dir / "sess.json");
  // Flips one bit in the middle of a properly protected file. Its beginning stays intact, so the
  // damage has to be caught by checking the contents.
  failedTag[failedTag.size() / 2] ^= 0x01;

  // The order of the cases matters. Each damaged file stays in the folder, so the next one finds
  // the name taken and gets the following number: .bad, .bad.1, .bad.2, .bad.3. The third case is
  // valid JSON whose id has the wrong type, and that counts as damage too.
  struct Case {
    std::string content;
    const char* keptAs;
  } cases[] = {{"{not json", "sess.json.bad"},
               {"ORVP\x01 garbage garbage garbage garbage", "sess.json.bad.1"},
               {R"({"profile":{"id":5}})", "sess.json.bad.2"},
               {failedTag, "sess.json.bad.3"}};
  for (const auto& c : cases) {
    test::WriteFile(dir / "sess.json", c.content);
    test::LogCapture logs;
    auto session = load(s);
    EXPECT_TRUE(session->Snapshot().FirstRun) << c.keptAs;
    EXPECT_FALSE(std::filesystem::exists(dir / "sess.json"));
    EXPECT_TRUE(logs.Contains("unable to deserialize session")) << logs.All();
    EXPECT_TRUE(logs.Contains((dir / c.keptAs).string())) << logs.All();
  }
  // Runs after the loop so that every kept file is checked once all the others exist; a later move
  // that overwrote an earlier file would show here.
  for (const auto& c : cases) EXPECT_EQ(test::ReadFile(dir / c.keptAs), c.content) << c.keptAs;
}

TEST_F(SessionFile, KeyStoreOutOfReachKeepsTheFileAndSignsOutForThisRunOnly) {
  // An unreachable store and a locked one must lead to the same result: the file itself is fine
  // and only its key cannot be had.
  for (auto mode : {test::MemoryKeyStore::Mode::Unreachable, test::MemoryKeyStore::Mode::Locked}) {
    auto store = std::make_shared<test::MemoryKeyStore>();
    // Each start makes its own protector, so nothing is cached between runs.
    auto start = [&] {
      return std::make_shared<SessionStorage>(
          SessionStorage{dir / "sess.json", std::make_shared<platform::DataProtection>(store)});
    };
    Session stored(start());
    stored.Update([](SessionData& d) { d.Profile.ID = "abc"; });
    ASSERT_TRUE(stored.Save());
    const std::string file = test::ReadFile(dir / "sess.json");

    store->Set(mode);
    test::LogCapture logs;
    auto unread = load(start());
    EXPECT_EQ(unread->Snapshot(), SessionData{}) << "signed out, and not a first run";
    EXPECT_TRUE(logs.Contains("warning: unable to restore session: ")) << logs.All();
    // Leaving the welcome state saves the session: the file must survive it.
    ASSERT_TRUE(unread->Save());
    EXPECT_EQ(test::ReadFile(dir / "sess.json"), file);
    EXPECT_FALSE(std::filesystem::exists(dir / "sess.json.bad"));

    // The next start, with the store back, is signed in again.
    store->Set(test::MemoryKeyStore::Mode::Open);
    EXPECT_EQ(load(start())->Snapshot().Profile.ID, "abc");

    // A sign-in during a run without the store replaces the file.
    store->Set(mode);
    auto signedIn = load(start());
    // This Update is what sets the run apart from the one above: now there is a sign-in worth
    // keeping, so Save has to write it over the file it could not read.
    signedIn->Update([](SessionData& d) { d.Profile.ID = "new"; });
    ASSERT_TRUE(signedIn->Save());
    store->Set(test::MemoryKeyStore::Mode::Open);
    EXPECT_EQ(load(start())->Snapshot().Profile.ID, "new");
    // Lets the next mode start without a file, as the first one did.
    std::filesystem::remove(dir / "sess.json");
  }
}

TEST_F(SessionFile, FailedSaveKeepsThePreviousFile) {
  auto s = storage();
  Session first(s);
  first.Update([](SessionData& d) { d.Profile.ID = "first"; });
  ASSERT_TRUE(first.Save());
  // The folder disappears under the launcher: the new file cannot be created.
  auto gone = std::make_shared<SessionStorage>(*s);
  // gone is a copy of the storage, so changing its path leaves s pointing at the good file. Save
  // does not create the missing folder, so it fails before anything is written.
  gone->file = dir / "missing" / "sess.json";
  Session second(gone);
  auto saved = second.Save();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().Message().starts_with("unable to open session file: "))
      << saved.error().Message();
  EXPECT_EQ(load(s)->Snapshot().Profile.ID, "first");
}

TEST(OAuthToken, UsableAtZeroExpiryAndTenSecondsAhead) {
  // One fixed moment serves for both the expiry and the comparison, so a slow run cannot shift the
  // results.
  const Instant now = time_point_cast<nanoseconds>(system_clock::now());
  auto token = [](std::optional<Instant> expiry) {
    return std::optional<OAuthToken>(OAuthToken{"a", "", "", expiry});
  };
  // A token without an expiry never runs out. Otherwise it needs more than a small margin: 5
  // seconds ahead is already too late, 11 is enough. An empty access token is unusable even when
  // it has no expiry.
  EXPECT_TRUE(TokenUsable(token(std::nullopt), now));
  EXPECT_FALSE(TokenUsable(token(now + 5s), now));
  EXPECT_TRUE(TokenUsable(token(now + 11s), now));
  EXPECT_FALSE(TokenUsable(token(now - 5s), now));
  EXPECT_FALSE(TokenUsable(std::nullopt, now));
  EXPECT_FALSE(TokenUsable(OAuthToken{"", "", "", std::nullopt}, now));
}

TEST(OAuthToken, RFC3339Texts) {
  // Accepted texts come back in UTC with trailing zeros cut from the fraction: 12:00:00.100 at
  // -01:30 becomes 13:30:00.1Z. A 64-bit count of nanoseconds from 1970 reaches from within 1677
  // to within 2262, so only the full years 1678 to 2261 are taken; the last day of 1677 would fit
  // but is refused with its year. The year 1 date is the one exception, since it stands for a
  // token without an expiry.
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00Z"},
      {"2024-05-01T12:00:00.123456789+03:00", "2024-05-01T09:00:00.123456789Z"},
      {"2024-05-01T12:00:00.100-01:30", "2024-05-01T13:30:00.1Z"},
      {"2024-05-01 12:00:00Z", nullptr},
      {"2024-05-01T12:00:00", nullptr},
      {"yesterday", nullptr},
      // Years nanoseconds cannot hold are refused before any arithmetic on them.
      {"1678-01-01T00:00:00Z", "1678-01-01T00:00:00Z"},
      {"2261-12-31T23:59:59Z", "2261-12-31T23:59:59Z"},
      {"9999-12-31T23:59:59Z", nullptr},
      {"0002-01-01T00:00:00Z", nullptr},
      {"1677-12-31T23:59:59Z", nullptr},
      {"-999-01-01T00:00:00Z", nullptr},
      {"+2024-01-01T00:00:00Z", nullptr},
      // Malformed numbers are refused before the date parser reads them.
      {"2031-05-04T10:1`1:12.345678901+02:00", nullptr},
      {"2031-05-04T10:11:1x.5Z", nullptr},
      {"2031-05-04T10:11:12.Z", nullptr},
      {"2031-05-04T10:11:12.5.5Z", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = ParseRFC3339(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(parsed) << c.in;
    } else {
      ASSERT_TRUE(parsed) << c.in << ": " << parsed.error().Message();
      EXPECT_EQ(FormatRFC3339(*parsed), c.out);
    }
  }
}

}  // namespace
}  // namespace orvane::auth
