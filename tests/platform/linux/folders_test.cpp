/*
 * Checks that the user's config and cache folders are created when missing, and that an obstacle
 * is reported. Each test points the XDG variables into a temporary folder, then asks UserConfigDir
 * or UserCacheDir for the result.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The value is copied because the setenv that follows may invalidate the pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as a string literal does.
  const char* name_;
  // Empty when the variable was not set; the destructor then removes it, since an empty value is
  // not the same as none.
  std::optional<std::string> old_;
};

// A new account has no ~/.config or ~/.cache yet: the launcher's folders
// must still find a place inside them.
TEST(UserFolders, MissingBaseFoldersAreMadeOwnerOnly) {
  test::TempDir home;
  // The parent "new" is missing as well, so two levels have to be made.
  const auto config = home.Path() / "new/config";
  const auto cache = home.Path() / "new/cache";
  ScopedVariable configVariable("XDG_CONFIG_HOME", config.string());
  ScopedVariable cacheVariable("XDG_CACHE_HOME", cache.string());

  const std::pair<Result<std::filesystem::path>, std::filesystem::path> asked[] = {
      {UserConfigDir(), config}, {UserCacheDir(), cache}};
  for (const auto& [got, wanted] : asked) {
    ASSERT_TRUE(got) << got.error().Message();
    EXPECT_EQ(*got, wanted);
    struct stat st {};
    ASSERT_EQ(::stat(wanted.c_str(), &st), 0) << wanted;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(UserFolders, AFileInPlaceOfTheFolderIsAnError) {
  test::TempDir home;
  const auto config = home.Path() / "config";
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // folder is asked for.
  std::ofstream(config) << "not a folder";
  ScopedVariable configVariable("XDG_CONFIG_HOME", config.string());
  auto got = UserConfigDir();
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().Message().find("Not a directory"), std::string::npos)
      << got.error().Message();
}

}  // namespace
}  // namespace orvane::platform
