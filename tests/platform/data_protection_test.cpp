#include "platform/data_protection.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/atomic_file.hpp"
#include "platform/traits.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

TEST(DataProtection, RoundTripAndPlainJsonPassThrough) {
  auto store = std::make_shared<test::MemoryKeyStore>();
  DataProtection protection(store);
  const std::string plain = R"({"profile":{"access_token":"secret"}})";
  auto sealed = protection.Protect(plain);
  ASSERT_TRUE(sealed) << sealed.error().Message();
  EXPECT_EQ(sealed->find("secret"), std::string::npos);
  EXPECT_EQ(protection.Unprotect(*sealed).value(), plain);
  // Unsealed JSON comes back byte for byte, leading blanks and line break included.
  EXPECT_EQ(protection.Unprotect("  \n{\"a\":1}").value(), "  \n{\"a\":1}");

  // A fresh protector on the same store reads it; another user's key does not.
  EXPECT_EQ(DataProtection(store).Unprotect(*sealed).value(), plain);
  DataProtection stranger(std::make_shared<test::MemoryKeyStore>());
  // Sealing something first gives the stranger's store a key of its own, so the failure below is
  // about a wrong key and not a missing one.
  ASSERT_TRUE(stranger.Protect("{}"));
  auto foreign = stranger.Unprotect(*sealed);
  ASSERT_FALSE(foreign);
  EXPECT_TRUE(foreign.error().Is<DataDamaged>()) << "its tag fails under another key";
}

TEST(DataProtection, DamagedDataIsToldApartFromAStoreOutOfReach) {
  auto store = std::make_shared<test::MemoryKeyStore>();
  const auto sealed = DataProtection(store).Protect("{}").value();
  auto flipped = sealed;
  flipped[flipped.size() / 2] ^= 0x01;
  // Empty input counts as damaged too; it is not taken for an empty document.
  for (const std::string& damaged :
       {flipped, std::string("garbage that is not json"), std::string(), sealed.substr(0, 20)}) {
    auto refused = DataProtection(store).Unprotect(damaged);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is<DataDamaged>()) << refused.error().Message();
    EXPECT_FALSE(refused.error().Is<KeyStoreUnavailable>());
  }

  // A store that cannot be reached, or a locked one that shows no key, says
  // nothing about the data.
  for (auto mode : {test::MemoryKeyStore::Mode::Unreachable, test::MemoryKeyStore::Mode::Locked}) {
    store->Set(mode);
    auto unread = DataProtection(store).Unprotect(sealed);
    ASSERT_FALSE(unread);
    EXPECT_TRUE(unread.error().Is<KeyStoreUnavailable>()) << unread.error().Message();
    EXPECT_FALSE(unread.error().Is<DataDamaged>());
    // Protect has to fail as well: sealing under a new key while the old one is merely out of
    // sight could leave earlier data unreadable.
    auto unsealed = DataProtection(store).Protect("{}");
    ASSERT_FALSE(unsealed);
    EXPECT_TRUE(unsealed.error().Is<KeyStoreUnavailable>());
  }
  // The same sealed text opens again, so the failed attempts in both modes did not replace the
  // key.
  store->Set(test::MemoryKeyStore::Mode::Open);
  EXPECT_EQ(DataProtection(store).Unprotect(sealed).value(), "{}") << "the key is still there";
}

// Runs against the user's real key store: the Secret Service, which the test
// script starts on Linux; DPAPI on Windows.
TEST(DataProtection, UserKeyStoreKeepsTheKey) {
  test::TempDir dir;
  auto store = UserKeyStore(dir.Path());
  auto found = store->Lookup();
  if (!found && found.error().Is<KeyStoreUnavailable>() &&
      std::getenv("ORVANE_REQUIRE_KEYRING") == nullptr) {
    GTEST_SKIP() << "no key store: " << found.error().Message();
  }
  ASSERT_TRUE(found) << found.error().Message();
  auto sealed = DataProtection(store).Protect(R"({"k":"v"})");
  ASSERT_TRUE(sealed) << sealed.error().Message();
  // A new protector must find the same key in the store.
  EXPECT_EQ(DataProtection(UserKeyStore(dir.Path())).Unprotect(*sealed).value(), R"({"k":"v"})");
}

TEST(AtomicFile, FailuresLeaveNothingHalfWritten) {
  test::TempDir dir;
  // With the parent folder missing, the temporary file cannot be created, so the failure is
  // reported as the Create stage.
  auto missing = ReplaceFileAtomically(dir / "no-such-folder" / "f", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(*missing.error().Find<AtomicWriteStage>(), AtomicWriteStage::Create);

  // The final rename fails (a folder stands at the target): the folder is
  // untouched and the temporary file is gone.
  std::filesystem::create_directories(dir / "target" / "inner");
  auto blocked = ReplaceFileAtomically(dir / "target", "x");
  ASSERT_FALSE(blocked);
  // The temporary file could be created here, so a failed rename counts as the Write stage.
  EXPECT_EQ(*blocked.error().Find<AtomicWriteStage>(), AtomicWriteStage::Write);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "inner"));
  // The one entry is target itself; the iterator does not descend, so inner is not counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(PlatformTraits, WindowsAndLinuxLiterals) {
  const auto w = PlatformTraits::Windows();
  const auto l = PlatformTraits::Linux();
  EXPECT_EQ(w.osName, "windows");
  EXPECT_EQ(w.javaProgram, "bin/java.exe");
  EXPECT_EQ(w.classPathSeparator, ";");
  EXPECT_EQ(w.updatePlatform, "Windows");
  EXPECT_EQ(l.osName, "linux");
  EXPECT_EQ(l.javaProgram, "bin/java");
  EXPECT_EQ(l.classPathSeparator, ":");
}

}  // namespace
}  // namespace orvane::platform
