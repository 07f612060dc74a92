/*
 * Builds a bad folder in a fresh temporary directory for each table row, tries to claim it, and
 * expects an error naming the reason and no lock file left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// The folder holds the lock and the socket: other users who could write to it,
// or a link that leads elsewhere, could keep the launcher from ever opening.
TEST(SingleInstance, AFolderOthersControlIsRefused) {
  const struct {
    const char* name;
    std::function<void(const fs::path& place, const fs::path& elsewhere)> make;
    const char* message;
  } cases[] = {
      {"writable by its group",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         // Set in a second step because creation is subject to the umask: under 022 a new folder
         // gets 0755, which its group cannot write to.
         fs::permissions(place, fs::perms(0770));
       },
       "can be written by other users (mode 770)"},
      {"writable by everyone",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         // The sticky bit limits deleting and renaming, not creating, so 1777 still lets others
         // add files.
         fs::permissions(place, fs::perms(01777));
       },
       "can be written by other users (mode 1777)"},
      {"a link to a folder of the user's own",
       [](const fs::path& place, const fs::path& elsewhere) {
         fs::create_directory(elsewhere);
         // Private mode, so the link alone can be the reason for refusal.
         fs::permissions(elsewhere, fs::perms(0700));
         fs::create_directory_symlink(elsewhere, place);
       },
       "is a link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    c.make(dir / "place", dir / "elsewhere");
    auto claimed = ClaimSingleInstance(dir / "place");
    ASSERT_FALSE(claimed);
    EXPECT_NE(claimed.error().Message().find(c.message), std::string::npos)
        << claimed.error().Message();
    EXPECT_FALSE(fs::exists(dir / "place/launcher.lock"));
    // Matters for the link row; the others never create `elsewhere`.
    EXPECT_FALSE(fs::exists(dir / "elsewhere/launcher.lock"));
  }
}

}  // namespace
}  // namespace orvane::platform
