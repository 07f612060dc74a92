// The modes of the folders and files a fetch makes: Windows keeps no mode
// bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "net/part_fetch.hpp"
#include "net/part_writer.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

using test::TempDir;

// Masks off the file type and the set-id and sticky bits, leaving the nine permission bits. A
// failed stat records a failure without ending the test and yields 0, because st starts zeroed.
unsigned modeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Under an empty umask the modes asked for show unchanged.
TEST(ModesLinux, AFetchMakesFolders0755AndFiles0666) {
  test::HttpServer server;
  server.Raw().Get("/good", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("content", "application/octet-stream");
  });
  server.Start();
  TempDir dir;
  // The umask belongs to the whole process, so it is put back before the first ASSERT: that one
  // returns on failure and would leave later tests with an empty mask.
  const mode_t old = ::umask(0);
  const std::string path = (dir / "a/b/c/file.json").string();
  auto r = FetchVerified(Context::Background(), server.URL("/good"), path, test::Sha1Of("content"),
                         0, nullptr);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().Message();
  for (const char* folder : {"a", "a/b", "a/b/c"}) EXPECT_EQ(modeOf(dir / folder), 0755u) << folder;
  EXPECT_EQ(modeOf(path), 0666u);
}

TEST(ModesLinux, APartFileAndItsFoldersGetWhatTheUmaskLeaves) {
  TempDir dir;
  // The umask can only be read by setting it, hence the swap and immediate return. Under 027 the
  // folder must show 0750 and the file 0640.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string path = (dir / "x/y/.z.bin.part").string();
  ASSERT_TRUE(PartWriter::Create(path, 0));
  EXPECT_EQ(modeOf(dir / "x"), 0755 & ~mask);
  EXPECT_EQ(modeOf(path), 0666 & ~mask);
}

}  // namespace
}  // namespace orvane::net
