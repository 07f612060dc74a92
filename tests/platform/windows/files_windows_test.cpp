// Windows' own answers for files: a replacement refused while another
// process holds the target, and the session key sealed by DPAPI.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/data_protection.hpp"
#include "platform/process.hpp"
#include "platform/system_error.hpp"
#include "platform/text_encoding.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProbe = PathFromUtf8(ORVANE_PLATFORM_PROBE);

std::size_t entriesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// The probe holds the file open as most programs do, without letting it be
// renamed over. Wine refuses the replacement as Windows does; whether Windows
// lets one through a holder that does share deletion is not shown.
TEST(WindowsFiles, AReplacementOfAFileAnotherProcessHoldsFailsAndKeepsIt) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  test::WriteFile(file, "old");
  Result<int> held = 0;
  std::jthread holder([&] {
    held = RunProcess({.program = kProbe,
                       .arguments = {"hold", file.string(), (dir / "ready").string(),
                                     (dir / "release").string()}});
  });
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       !fs::exists(dir / "ready") && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(test::ReadFile(dir / "ready"), "held");

  auto refused = ReplaceFileAtomically(file, "new");
  test::WriteFile(dir / "release", "");
  holder.join();
  ASSERT_FALSE(refused) << "replaced while held";
  EXPECT_EQ(*refused.error().Find<AtomicWriteStage>(), AtomicWriteStage::Write);
  EXPECT_TRUE(refused.error().Is<SystemCode>()) << refused.error().Message();
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(entriesIn(dir.Path()), 3u) << "no temporary left beside it";

  ASSERT_TRUE(ReplaceFileAtomically(file, "new")) << "free again once let go";
  EXPECT_EQ(test::ReadFile(file), "new");
}

// Wine keys DPAPI with a constant, so this shows the calls and the refusal of
// a damaged blob, not that another user or machine cannot unseal the key.
TEST(WindowsFiles, TheSessionKeyIsSealedByDpapiAndADamagedSealIsRefused) {
  test::TempDir dir;
  auto store = UserKeyStore(dir.Path());
  EXPECT_FALSE(store->Lookup().value().has_value()) << "no key yet";
  const std::string plain = R"({"profile":{"access_token":"secret"}})";
  const auto sealed = DataProtection(store).Protect(plain).value();
  EXPECT_EQ(DataProtection(UserKeyStore(dir.Path())).Unprotect(sealed).value(), plain);

  const auto key = store->Lookup().value().value();
  const std::string blob = test::ReadFile(dir / "sess.key");
  EXPECT_EQ(blob.find(key), std::string::npos) << "the key is not kept in the clear";

  // A bit of the sealed part near the end (Wine leaves some of the blob's
  // header unchecked).
  std::string damaged = blob;
  damaged[damaged.size() - 8] ^= 0x01;
  test::WriteFile(dir / "sess.key", damaged);
  auto refused = UserKeyStore(dir.Path())->Lookup();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Message().find("cannot be unsealed"), std::string::npos)
      << refused.error().Message();
  EXPECT_FALSE(DataProtection(UserKeyStore(dir.Path())).Unprotect(sealed));
  EXPECT_EQ(test::ReadFile(dir / "sess.key"), damaged) << "left as it was";
}

}  // namespace
}  // namespace orvane::platform
